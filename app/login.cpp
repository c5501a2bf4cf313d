// MainControl's platform sign-in and compliance gate. The account service, the moments panel and
// the compliance kit are the device's services (real platform kits or the stand-ins); their
// answers arrive on the main thread. A sign-in that fails or is cancelled ends the operation by
// its exception: nothing is stored and no check starts.

#include "app/MainControl.h"

#include "app/Services.h"
#include "platform/account/AccountService.h"
#include "platform/account/ComplianceKit.h"
#include "platform/account/MomentsPanel.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"

namespace qa {

void MainControl::SDKint() {
    const auto& settings = gameSettings();
    auto& device = Device::current();
    device.service<AccountService>().initialise(
        AccountConfig{settings.appId, settings.appKey, settings.server, AccountRegion::MainlandChina});
    device.service<MomentsPanel>().initialise(settings.appId);
}

void MainControl::OpenFor() { Device::current().service<MomentsPanel>().open(PanelOrientation::Landscape); }

Task MainControl::PlatformLogin() {
    auto user = co_await Device::current().service<AccountService>().currentUser();
    if (user) {
        log().info("已登录");
        openID = Device::current().prefs().getString("Anti");
        Anti();
    } else {
        log().info("当前未登录");
        StartLogin();
    }
}

Task MainControl::StartLogin() {
    auto user = co_await Device::current().service<AccountService>().signIn();
    log().info("login sucess:{}", user.textForm());
    auto& prefs = Device::current().prefs();
    openID = user.objectId;
    prefs.setString("Anti", openID);
    auto nickname = user.field("nickname");
    auto avatar = user.field("avatar");
    // A profile the player already has is never overwritten by the account.
    if (!prefs.has("SavedName")) {
        log().info("没有存储");
        name = nickname;
        prefs.setString("SavedName", name);
        test->text = "欢迎！" + name;
        url = avatar;
        DownSprite();
        prefs.setString("Avatar", url);
        log().info("{}", url);
    }
    Anti();
    log().info("{}", openID);
}

// Every run initialises the kit again with a fresh pair of handlers, then checks again.
void MainControl::Anti() {
    auto& kit = Device::current().service<ComplianceKit>();
    kit.initialise(
        ComplianceConfig{gameSettings().appId, true, false},
        [this](const ComplianceResult& result) { antiResultHandler(result); },
        [this](const std::string& error) { antiErrorHandler(error); });
    kit.startup(ComplianceStartup{true, openID});
    kit.enterGame();
}

namespace {
Label& noticeText(SceneObject& notice) { return notice.require("Text").requireLabel(); }
}  // namespace

void MainControl::antiResultHandler(const ComplianceResult& result) {
    log().info("{}", result.code);
    antiWarning->setShown(true);
    bool passed = result.code == compliancePassed;
    noticeText(*antiWarning).text = passed ? "防沉迷认证成功" : "防沉迷认证失败，无法进行游戏";
    AntiSuccess = passed ? 0 : 1;
}

// The kit's error text is its own; the player sees only the fixed notice.
void MainControl::antiErrorHandler(const std::string&) {
    antiWarning->setShown(true);
    noticeText(*antiWarning).text = "防沉迷失败，请退出重试";
}

void MainControl::AntiIsSuccess() {
    // A failed check ends play: no question about the players on our server holds it back.
    if (AntiSuccess == 1) QuitAnyway();
}

}  // namespace qa
