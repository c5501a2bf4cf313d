// The platform sign-in and the compliance gate, played on a game device through the start
// screen's controls with the platform stand-ins answering as the settings say.

#include "tests/game_support/GameFixture.h"

#include "platform/account/StandIns.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"

#include <fstream>

namespace qa::testing {
namespace {

// Most tests wait for this panel as the sign that the compliance check has given its result.
constexpr const char* notice = "Notices/antiWarning";
constexpr const char* noticeText = "Notices/antiWarning/Text";

StandInComplianceKit& complianceKit() {
    return dynamic_cast<StandInComplianceKit&>(Device::current().service<ComplianceKit>());
}

// Devices of one test draw different user ids from their seeds, so each can connect.
GameDeviceOptions answering(AccountStandIn account, ComplianceStandIn compliance = {}, std::uint64_t seed = 1) {
    GameDeviceOptions options;
    options.seed = seed;
    // Captures by value, because the function runs after this one has returned and its parameters
    // are gone.
    options.adjust = [account, compliance](Settings& s) {
        s.account = account;
        s.compliance = compliance;
    };
    return options;
}

AccountStandIn xiaoMan(LoginOutcome login = LoginOutcome::success) {
    // The picture address answers nothing, so the download ends at once with a network error.
    return AccountStandIn{"obj-7", "小满", "http://127.0.0.1:9/none.png", login};
}

// Finds a part of a line, for messages whose remaining text the tests leave open.
bool hasLineContaining(GameDevice& device, const std::string& part) {
    for (auto& line : device.log())
        if (line.text.find(part) != std::string::npos) return true;
    return false;
}

// The helpers go through device.call, so the controls and stored data they touch are those of the
// device passed in.
class Login : public GameFixture {
protected:
    // Only taps the button. The sign-in finishes later, so each test has to wait for something
    // before it checks the outcome.
    void signIn(GameDevice& device) {
        device.call([](Driver& d) { d.tap("StartCanvas/LoginButton"); });
    }
    std::string text(GameDevice& device, const std::string& path) {
        return device.call([&](Driver& d) { return d.label(path); });
    }
    std::string stored(GameDevice& device, const std::string& key) {
        return device.call([&](Driver&) { return Device::current().prefs().getString(key); });
    }
    // Tells a key that was never stored from one stored with an empty value, which reading the
    // string alone would not show.
    bool has(GameDevice& device, const std::string& key) {
        return device.call([&](Driver&) { return Device::current().prefs().has(key); });
    }
};

// Follows a first sign-in from the tap to the stored profile, then starts the game again on the
// same data to see what was kept.
TEST_F(Login, FirstSignInWithoutAProfileSeedsItFromTheAccountAndPassesTheCheck) {
    auto& device = addDevice(answering(xiaoMan()));
    ASSERT_TRUE(waitConnected(device));
    signIn(device);
    // The checks below read texts, log and stored data without waiting, so they depend on the
    // notice being up first.
    ASSERT_TRUE(waitShown(device, notice));
    EXPECT_EQ(text(device, noticeText), "防沉迷认证成功");
    EXPECT_EQ(text(device, "StartCanvas/WelcomeText"), "欢迎！小满");

    EXPECT_EQ(device.logCount("当前未登录"), 1u);
    EXPECT_EQ(device.logCount("没有存储"), 1u);
    EXPECT_EQ(device.logCount("http://127.0.0.1:9/none.png"), 1u);
    EXPECT_EQ(device.logCount("obj-7"), 1u);
    EXPECT_EQ(device.logCount("500"), 1u);
    // The failed download is reported in its own time, so this line is waited for rather than
    // counted.
    EXPECT_TRUE(waitLog(device, "下载图像"));
    ASSERT_TRUE(hasLineContaining(device, "login sucess:"));
    Settings defaults;
    // The key must not turn up in any line logged so far, including those written during sign-in.
    for (auto& line : device.log()) EXPECT_EQ(line.text.find(defaults.appKey), std::string::npos) << line.text;

    EXPECT_EQ(stored(device, "Anti"), "obj-7");
    EXPECT_EQ(stored(device, "SavedName"), "小满");
    EXPECT_EQ(stored(device, "Avatar"), "http://127.0.0.1:9/none.png");
    // Fields the account does not supply must stay absent, not be filled with empty values.
    for (auto* key : {"SavedSex", "SavedProfilePhoto", "SavedSignature"}) EXPECT_FALSE(has(device, key)) << key;

    device.call([&](Driver&) {
        auto& kit = complianceKit();
        EXPECT_EQ(kit.initialisations(), 1);
        // Fatal, because the lines after it dereference the configuration. Inside a lambda a fatal
        // assertion leaves only the lambda, not the test.
        ASSERT_TRUE(kit.configuration());
        EXPECT_EQ(kit.configuration()->gameId, defaults.appId);
        EXPECT_TRUE(kit.configuration()->playTimeLimit);
        EXPECT_FALSE(kit.configuration()->paymentLimit);
        ASSERT_EQ(kit.startups().size(), 1u);
        EXPECT_EQ(kit.startups()[0].userId, "obj-7");
        EXPECT_TRUE(kit.startups()[0].platformAccountSignIn);
        EXPECT_EQ(kit.enters(), 1);
        auto& account = dynamic_cast<StandInAccountService&>(Device::current().service<AccountService>());
        ASSERT_TRUE(account.configuration());
        EXPECT_EQ(account.configuration()->clientId, defaults.appId);
        EXPECT_EQ(account.configuration()->clientToken, defaults.appKey);
        EXPECT_EQ(account.configuration()->region, AccountRegion::MainlandChina);
    });

    // The next run: the account is still signed in, the check starts again with the stored id,
    // and the profile (the account's name, the other fields never stored) stays as it is.
    relaunch(device);
    ASSERT_TRUE(waitLabel(device, "StartCanvas/WelcomeText", "欢迎！小满"));
    signIn(device);
    ASSERT_TRUE(waitShown(device, notice));
    EXPECT_EQ(device.logCount("已登录"), 1u);
    // The first run logged this line once, so zero here shows that the count covers the new run
    // alone and that the profile was found this time.
    EXPECT_EQ(device.logCount("没有存储"), 0u);
    device.call([&](Driver&) {
        ASSERT_EQ(complianceKit().startups().size(), 1u);
        EXPECT_EQ(complianceKit().startups()[0].userId, "obj-7");
    });
}

// The player names himself before signing in. The account's id is still stored for the check,
// while its name must not replace his.
TEST_F(Login, ASavedProfileIsNeverOverwrittenByTheAccount) {
    auto& device = addDevice(answering(xiaoMan()));
    ASSERT_TRUE(waitConnected(device));
    device.call([](Driver& d) {
        d.tap("StartCanvas/ProfileButton");
        d.type("ChangePersonalInformationCanvas/NameInputField", "老王");
        d.type("ChangePersonalInformationCanvas/SignInputField", "爱喝茶");
        d.tap("ChangePersonalInformationCanvas/PostButton");
    });
    // Waits until the new name is on the start screen, so that the profile is in place before the
    // account could compete with it.
    ASSERT_TRUE(waitLabel(device, "StartCanvas/WelcomeText", "欢迎！老王"));

    signIn(device);
    ASSERT_TRUE(waitShown(device, notice));
    EXPECT_EQ(text(device, "StartCanvas/WelcomeText"), "欢迎！老王");
    EXPECT_EQ(stored(device, "SavedName"), "老王");
    EXPECT_EQ(stored(device, "Anti"), "obj-7");
    // The account's picture is left out as well: the saved profile is kept as a whole, not filled
    // up field by field.
    EXPECT_FALSE(has(device, "Avatar"));
    EXPECT_EQ(device.logCount("没有存储"), 0u);
}

// Covers a platform session without a matching record in the game's own data, which takes the path
// for an account already signed in.
TEST_F(Login, AlreadySignedInWithoutAStoredIdChecksAnEmptyUser) {
    auto& device = addDevice(answering(xiaoMan()));
    // The platform remembers an account that this game's data never recorded.
    std::filesystem::create_directories(device.dataDir() / "account");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // sign-in looks for it. The directory has to exist first, as a stream does not create one.
    std::ofstream(device.dataDir() / "account" / "user.json")
        << R"({"objectId": "obj-old", "fields": {"nickname": "旧号", "avatar": ""}})";
    ASSERT_TRUE(waitConnected(device));
    signIn(device);
    ASSERT_TRUE(waitShown(device, notice));
    EXPECT_EQ(device.logCount("已登录"), 1u);
    // Finding an account already signed in writes nothing: neither its id nor its name reaches the
    // stored data.
    EXPECT_FALSE(has(device, "Anti"));
    EXPECT_FALSE(has(device, "SavedName"));
    device.call([&](Driver&) {
        ASSERT_EQ(complianceKit().startups().size(), 1u);
        // The check takes the id from the game's stored data, so the platform's "obj-old" must not
        // appear here.
        EXPECT_EQ(complianceKit().startups()[0].userId, "");
    });
}

TEST_F(Login, AFailedOrCancelledSignInStoresNothingAndStartsNoCheck) {
    for (auto login : {LoginOutcome::fail, LoginOutcome::cancel}) {
        // Both devices live in the same test, so the outcome's number plus one gives each its own
        // seed and with it a user id of its own.
        auto& device = addDevice(answering(xiaoMan(login), {}, static_cast<std::uint64_t>(login) + 1));
        ASSERT_TRUE(waitConnected(device));
        signIn(device);
        // No notice appears in this case, so the log line serves as the sign that the attempt is
        // over.
        ASSERT_TRUE(waitFor(device, [&](Driver&) { return hasLineContaining(device, "platform sign-in"); }));
        // A few more frames give a notice opened by mistake the chance to appear before its
        // absence is checked.
        device.call([](Driver& d) { d.frames(3); });
        EXPECT_FALSE(device.call([](Driver& d) { return d.shown(notice); }));
        EXPECT_FALSE(has(device, "Anti"));
        EXPECT_FALSE(has(device, "SavedName"));
        EXPECT_EQ(text(device, "StartCanvas/WelcomeText"), "欢迎！未命名");
        // Zero initialisations show that the check was not even begun, which a hidden notice alone
        // would not prove.
        device.call([](Driver&) { EXPECT_EQ(complianceKit().initialisations(), 0); });
    }
}

// Runs each outcome on a new device, since confirming one of them asks the device to quit.
TEST_F(Login, EachComplianceOutcomeHasItsNoticeAndOnlyAFailureQuitsOnConfirming) {
    struct Case {
        int line;
        ComplianceStandIn compliance;
        const char* text;
        bool quits;
    } cases[] = {
        {__LINE__, {500, std::nullopt}, "防沉迷认证成功", false},
        {__LINE__, {1030, std::nullopt}, "防沉迷认证失败，无法进行游戏", true},
        {__LINE__, {500, "网络错误"}, "防沉迷失败，请退出重试", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto& device = addDevice(answering(xiaoMan(), c.compliance, static_cast<std::uint64_t>(c.line)));
        ASSERT_TRUE(waitConnected(device));
        signIn(device);
        ASSERT_TRUE(waitShown(device, notice));
        EXPECT_EQ(text(device, noticeText), c.text);
        EXPECT_EQ(device.logCount("网络错误"), 0u) << "the kit's error text is not shown or logged";
        device.call([&](Driver& d) {
            d.tap("Notices/antiWarning/CloseButton");
            EXPECT_FALSE(d.shown(notice));
            EXPECT_EQ(Device::current().quitRequested(), c.quits);
        });
    }
}

// A failed check has to stay in force: an error that follows it changes the text, but confirming
// must still quit, unlike an error on its own.
TEST_F(Login, AnErrorAfterAFailedCheckStillQuitsOnConfirming) {
    auto& device = addDevice(answering(xiaoMan(), {1030, std::nullopt}));
    ASSERT_TRUE(waitConnected(device));
    signIn(device);
    ASSERT_TRUE(waitShown(device, notice));
    EXPECT_EQ(text(device, noticeText), "防沉迷认证失败，无法进行游戏");
    // Before the player confirms, he signs in again and the kit fails to reach its service.
    device.call([](Driver&) {
        auto& current = Device::current();
        // Swaps the service on the running device, so the next sign-in meets a kit that reports an
        // error and whose counters start at zero.
        current.provide<ComplianceKit>(
            std::make_shared<StandInComplianceKit>(current.io(), ComplianceStandIn{500, "服务不可用"}));
    });
    signIn(device);
    // Waits for the text, because the notice is still open from the first check and waiting for it
    // to be shown would prove nothing.
    ASSERT_TRUE(waitLabel(device, noticeText, "防沉迷失败，请退出重试"));
    device.call([](Driver& d) {
        EXPECT_EQ(complianceKit().initialisations(), 1) << "every check initialises the kit again";
        // Checked before the tap, so that the request to quit is tied to confirming and not to the
        // second result.
        EXPECT_FALSE(Device::current().quitRequested());
        d.tap("Notices/antiWarning/CloseButton");
        EXPECT_TRUE(Device::current().quitRequested());
    });
}

// A failed check ends play even in the game that holds the room server while others play in
// it: no question about them, and no way to stay.
TEST_F(Login, AFailedCheckQuitsTheHostWithoutAsking) {
    auto options = answering(xiaoMan(), {1030, std::nullopt});
    // Lets the game know how many players its server holds, the condition under which quitting
    // could otherwise raise a question.
    options.hostedPlayers = [this] { return membersOnServer(); };
    auto& host = addDevice(options);
    // The options default to seed 1, so the guest needs another to get a different user id.
    auto& guest = addDevice({.seed = 2});
    createRoom(host, {.name = "主机"});
    joinRoomByName(guest, "主机");
    signIn(host);
    ASSERT_TRUE(waitShown(host, notice));
    host.call([](Driver& d) {
        d.tap("Notices/antiWarning/CloseButton");
        EXPECT_FALSE(d.shown("Notices/QuitWarning"));
        EXPECT_TRUE(Device::current().quitRequested());
    });
}

TEST_F(Login, QuittingTellsTheKitTwiceThatPlayEnds) {
    auto& device = addDevice(answering(xiaoMan()));
    ASSERT_TRUE(waitConnected(device));
    signIn(device);
    ASSERT_TRUE(waitShown(device, notice));
    device.call([](Driver&) {
        auto& current = Device::current();
        auto& kit = complianceKit();
        EXPECT_EQ(kit.enters(), 1);
        // Taken before the shutdown, so that both calls counted afterwards are known to come from
        // it.
        EXPECT_EQ(kit.leaves(), 0);
        current.shutdown();  // what quitting the app does: app quit, then every object goes
        EXPECT_EQ(kit.leaves(), 2);
    });
}

// Opens the panel without signing in, so the default device options are enough.
TEST_F(Login, TheMomentsPanelOpensOverTheGameInLandscape) {
    auto& device = addDevice();
    ASSERT_TRUE(waitConnected(device));
    device.call([](Driver& d) {
        d.tap("StartCanvas/MomentsButton");
        ASSERT_TRUE(d.shown("MomentsPanel"));
        auto& card = Device::current().scene().require("MomentsPanel/Card");
        // Wider than high is what landscape means here; no exact size is fixed, which leaves the
        // layout free to change.
        EXPECT_GT(card.rect.w, card.rect.h);
        d.tap("MomentsPanel/Card/CloseButton");
        EXPECT_FALSE(d.shown("MomentsPanel"));
    });
}

}  // namespace
}  // namespace qa::testing
