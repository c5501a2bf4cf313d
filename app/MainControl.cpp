#include "app/MainControl.h"

#include "app/ServiceCall.h"
#include "app/Services.h"
#include "platform/account/ComplianceKit.h"
#include "platform/core/Scene.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/roomclient/RoomClient.h"
#include "protocol/RoomProtocol.h"
#include "rooms/EnterRoomControl.h"


namespace qa {

MainControl::MainControl(SceneObject& owner) : Behaviour(owner) {
    auto& scene = owner.scene();
    test = &scene.require("StartCanvas/WelcomeText").requireLabel();
    profilePhotoImage = &scene.require("StartCanvas/ProfilePhoto").requireImage();
    profilePhotoSprites = avatarPictures();
    CollectionShow = &scene.require("StartCanvas/CollectionShow").requireLabel();
    RoomCanvas = &scene.require("RoomCanvas");
    CreatRoomCanvas = &scene.require("CreatRoomCanvas");
    Warning = &scene.require("Notices/Warning");
    WarningText = &scene.require("Notices/Warning/WarningText").requireLabel();
    KickWarning = &scene.require("Notices/KickWarning");
    CloseRoomWarning = &scene.require("Notices/CloseRoomWarning");
    DisconnectionWarning = &scene.require("Notices/DisconnectionWarning");
    ConnectSuccess = &scene.require("Notices/ConnectSuccess");
    Private = &scene.require("PrivateCanvas");
    antiWarning = &scene.require("Notices/antiWarning");
    // The delayed calls other parts schedule on the controller by name.
    allowCallLater("ChangeCard", [this] { ChangeCard(); });
    allowCallLater("closeOpen", [this] { closeOpen(); });
    allowCallLater("FiveCount", [this] { FiveCount(); });
}

MainControl::~MainControl() {
    if (_instance == this) _instance = nullptr;
}

void MainControl::onCreated() { _instance = this; }

void MainControl::onFirstFrame() {
    if (Device::current().prefs().getInt("Private") == 1) Start2();
}

void MainControl::OK() {
    Device::current().prefs().setInt("Private", 1);
    Start2();
}

void MainControl::Opening() {
    auto result = Device::current().service<WebBrowser>().open(gameSettings().privacyUrl);
    if (!result) log().info("privacy note not opened: {}", result.reason);
}

void MainControl::Quit() { Device::current().requestQuit(); }

Task MainControl::Start2() {
    RoomNowQuestion = protocol::waitingForFirstQuestion;
    SDKint();
    PersonalInformationInitialization();
    return connectRun(false);
}

Task MainControl::RetryConnect() { return connectRun(true); }

std::shared_ptr<RoomClient> MainControl::newClient() {
    auto& device = Device::current();
    randId = std::to_string(device.random().below(10000000));
    const auto& settings = gameSettings();
    RoomClientSettings clientSettings{settings.appId, settings.appKey, randId,   true,
                                      protocol::gameVersion, settings.server, settings.caFile};
    client = device.service<RoomClientFactory>().make(device.io(), std::move(clientSettings));
    return client;
}

// A failure of another kind than a room-service error goes on up and ends the run, skipping
// the subscription.
Task MainControl::connectRun(bool announceSuccess) {
    auto last = newClient();
    auto failure = co_await logged(last->connect());
    if (failure == protocol::error::UserIdInUse) {
        last = newClient();
        failure = co_await logged(last->connect());  // a second failure: no notice, no third attempt
    } else if (failure) {
        WarningShow("链接失败,请重新链接");
    }
    if (!failure) {
        isConnection = true;
        if (announceSuccess) ConnectSuccess->setShown(true);
    }
    if (last == client)
        eventSubscription_ = last->onEvent([this](std::uint8_t code, const PropertyMap& data, std::int32_t sender) {
            OnEvent(code, data, sender);
        });
}

Task MainControl::REconnection() {
    DisconnectionWarning->setShown(false);
    auto current = client;
    if (!current) co_return;
    // A failure ends it here, silently: the player is already on the start screen.
    if (co_await attempt(current->reconnectAndRejoin())) co_return;
    exitRoom();
    WarningShow("正在连接服务器，请点击确定");
}

void MainControl::WarningShow(const std::string& warningText) {
    Warning->setShown(true);
    WarningText->text = warningText;
}

void MainControl::EnterRoomCanvasShow() {
    if (isConnection)
        EnterRoomControl::_instance->EnterRoomCanvas->setShown(true);
    else
        WarningShow("服务器连接失败，尝试重连");
}

void MainControl::CreateRoomCanvasShow() {
    if (isConnection)
        CreatRoomCanvas->setShown(true);
    else
        WarningShow("服务器连接失败，尝试重连");
}

// The kit hears of the end of play at quit and again at destruction, as it always has.
void MainControl::onQuit() { Device::current().service<ComplianceKit>().leaveGame(); }

void MainControl::onDestroyed() {
    Device::current().service<ComplianceKit>().leaveGame();
    if (_instance == this) _instance = nullptr;
}

}  // namespace qa
