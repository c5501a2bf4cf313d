// Start-up behind the consent gate, the connection with its one second attempt, the fresh
// connection and the quit, on devices against the room server on loopback.
#include "tests/game_support/GameFixture.h"

#include "platform/account/StandIns.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/roomclient/RoomClient.h"

namespace qa::testing {
namespace {

// Each test builds games with addDevice() and reaches into them through short lambdas: call()
// passes a Driver, which taps controls by path and reads labels, while onMain() passes the
// MainControl, whose fields show what the screen doesn't. Results come back by value, so an id
// read earlier can be compared after the game has moved on. Connecting takes time, so tests wait
// with waitConnected, waitShown or waitLabel before checking. To prove that nothing more happens,
// they run 30 further frames first. Order matters where devices compete for a user id: each must
// have settled before the next is added.
std::string randId(GameDevice& device) {
    return onMain(device, [](MainControl& m) { return m.randId; });
}

class StartupTest : public GameFixture {};

TEST_F(StartupTest, FirstLaunchWaitsForConsentAndTheNextLaunchStartsAtOnce) {
    auto& player = addDevice({.consentGiven = false});
    // The frames give a connection that ignored the gate time to begin; without them the checks
    // below would pass simply because nothing had run yet.
    player.call([](Driver& d) { d.frames(30); });
    EXPECT_TRUE(player.call([](Driver& d) { return d.shown("PrivateCanvas"); }));
    EXPECT_FALSE(onMain(player, [](MainControl& m) { return m.client != nullptr; })) << "connected before consent";
    EXPECT_EQ(player.call([](Driver& d) { return d.label("StartCanvas/WelcomeText"); }), "")
        << "profile loaded before consent";

    player.call([](Driver& d) { d.tap("PrivateCanvas/PrivacyButton"); });
    // Comparing the whole list also proves that the page was opened exactly once.
    EXPECT_EQ(player.browserOpened(), std::vector<std::string>{Settings{}.privacyUrl});
    EXPECT_TRUE(player.call([](Driver& d) { return d.shown("PrivateCanvas"); })) << "the privacy note changes nothing";

    player.call([](Driver& d) { d.tap("PrivateCanvas/OKButton"); });
    ASSERT_TRUE(waitConnected(player));
    EXPECT_FALSE(player.call([](Driver& d) { return d.shown("PrivateCanvas"); }));
    EXPECT_EQ(player.call([](Driver& d) { return d.label("StartCanvas/WelcomeText"); }), "欢迎！未命名");
    EXPECT_EQ(onMain(player, [](MainControl& m) { return m.RoomNowQuestion; }), "请等待抽取新题");

    // Nobody taps OKButton after this, so the connection awaited below can come from the stored
    // consent alone.
    relaunch(player);
    EXPECT_FALSE(player.call([](Driver& d) { return d.shown("PrivateCanvas"); }));
    EXPECT_TRUE(waitConnected(player)) << "the stored consent starts the second launch at once";
}

TEST_F(StartupTest, RefusingTheConsentQuits) {
    auto& player = addDevice({.consentGiven = false});
    player.call([](Driver& d) { d.tap("PrivateCanvas/QuitButton"); });
    // Device::current() is asked inside call(), so that it means this player's device and not
    // another one.
    EXPECT_TRUE(player.call([](Driver&) { return Device::current().quitRequested(); }));
}

// The host's game runs the room server: quitting while others play in its rooms asks first,
// counting everybody but the host himself, by the quit control and by the window's close.
TEST_F(StartupTest, QuittingAsksFirstWhileOthersPlayOnTheGamesOwnServer) {
    // Only the host gets a hostedPlayers callback, which is what makes his game ask before it
    // quits. It is a function and not a number because the count changes during the test.
    auto& host = addDevice({.seed = 1, .hostedPlayers = [this] { return membersOnServer(); }});
    auto& guest = addDevice({.seed = 2});
    createRoom(guest, RoomChoice{.name = "本机"});
    auto quitting = [](GameDevice& device) {
        return device.call([](Driver&) { return Device::current().quitRequested(); });
    };
    host.call([](Driver& d) { d.tap("StartCanvas/QuitButton"); });
    EXPECT_TRUE(waitLabel(host, "Notices/QuitWarning/Text", "本机服务器的房间里还有 1 位玩家，退出会让他们全部掉线"));
    EXPECT_FALSE(quitting(host));
    host.call([](Driver& d) { d.tap("Notices/QuitWarning/CloseButton"); });
    EXPECT_FALSE(quitting(host)) << "the player chose to stay";

    // The first quit attempt needed no connection of the host's own, but joining the room does.
    ASSERT_TRUE(waitConnected(host));
    joinRoomByName(host, "本机");
    // Two players are now in the room, the guest and the host, and the notice must still say 1.
    host.call([](Driver&) { Device::current().requestClose(); });
    EXPECT_TRUE(waitLabel(host, "Notices/QuitWarning/Text", "本机服务器的房间里还有 1 位玩家，退出会让他们全部掉线"))
        << "the host's own place is not counted";
    host.call([](Driver& d) { d.tap("Notices/QuitWarning/ConfirmButton"); });
    EXPECT_TRUE(quitting(host));

    // The guest still shares the room with the host here, so it is the lack of a hostedPlayers
    // callback that lets him quit unasked.
    guest.call([](Driver&) { Device::current().requestClose(); });
    EXPECT_TRUE(quitting(guest)) << "a game that runs no server quits at once";
}

// Three devices with the same seed draw the same user ids: the first holds id A, the second
// is refused A and gets B, the third is refused A and then B.
TEST_F(StartupTest, UserIdInUseGetsExactlyOneSecondAttempt) {
    auto& first = addDevice({.seed = 7});
    // The first must hold its id before the second starts, or it would be open which of them is
    // refused.
    ASSERT_TRUE(waitConnected(first));
    auto& second = addDevice({.seed = 7});
    ASSERT_TRUE(waitConnected(second));
    // One refusal for id A, then B is accepted, so a single 4102 line goes with a working
    // connection and no notice.
    EXPECT_EQ(errorLines(second, "4102, "), 1u);
    EXPECT_NE(randId(second), randId(first));
    EXPECT_FALSE(second.call([](Driver& d) { return d.shown("Notices/Warning"); }));

    auto& third = addDevice({.seed = 7});
    // The third device never gets connected at this stage, so the test waits for its second error
    // line instead.
    ASSERT_TRUE(waitFor(third, [&](Driver&) { return errorLines(third, "4102, ") == 2; }));
    third.call([](Driver& d) { d.frames(30); });
    EXPECT_EQ(errorLines(third, "4102, "), 2u) << "no third attempt";
    EXPECT_FALSE(third.call([](Driver& d) { return d.shown("Notices/Warning"); })) << "4102 twice shows no notice";
    EXPECT_FALSE(onMain(third, [](MainControl& m) { return m.isConnection; }));
    EXPECT_EQ(randId(third), randId(second)) << "randId is the second attempt's";
    // The client outlives the failed attempts, and its id must agree with randId, which has moved
    // on from A to B.
    EXPECT_EQ(onMain(third, [](MainControl& m) { return m.client->userId(); }), randId(third));

    // Both room buttons must refuse while there is no connection. Closing the notice at the end of
    // each pass lets the second button prove that it raises its own.
    for (auto* dialog : {"StartCanvas/CreateRoomButton", "StartCanvas/EnterRoomButton"}) {
        third.call([&](Driver& d) { d.tap(dialog); });
        EXPECT_EQ(third.call([](Driver& d) { return d.label("Notices/Warning/WarningText"); }),
                  "服务器连接失败，尝试重连");
        EXPECT_FALSE(third.call([](Driver& d) { return d.shown("CreatRoomCanvas") || d.shown("EnterRoomCanvas"); }));
        third.call([](Driver& d) { d.tap("Notices/Warning/CloseButton"); });
    }

    // The fresh connection draws a third id, which is free, and says so.
    third.call([](Driver& d) { d.tap("StartCanvas/RetryConnectButton"); });
    ASSERT_TRUE(waitConnected(third));
    EXPECT_TRUE(third.call([](Driver& d) { return d.shown("Notices/ConnectSuccess"); }));
    // The draws continue where they stopped: A and B were refused, so this one is C, and the ids
    // in use are then A, B and C.
    EXPECT_NE(randId(third), randId(second));
    // The same button that raised the notice above now opens its dialog.
    third.call([](Driver& d) { d.tap("StartCanvas/CreateRoomButton"); });
    EXPECT_TRUE(third.call([](Driver& d) { return d.shown("CreatRoomCanvas"); }));
}

// One way to be refused: adjust changes the device's settings before it connects, and errorPrefix
// is the start of the error line expected in its log. The line member holds the row's own
// __LINE__, so that a failure inside the loop names the row it came from.
struct Refusal {
    int line;
    const char* reason;
    std::function<void(Settings&)> adjust;
    const char* errorPrefix;
};

TEST_F(StartupTest, AnyOtherRefusalShowsOneNoticeAndNoSecondAttempt) {
    const Refusal cases[] = {
        {__LINE__, "wrong application key", [](Settings& s) { s.appKey = std::string(40, 'x'); }, "4104, "},
        {__LINE__, "nothing listens at the address", [](Settings& s) { s.server = "ws://127.0.0.1:1"; }, "4902, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line << ": " << c.reason);
        auto& device = addDevice({.adjust = c.adjust});
        // A fatal failure here ends the whole test, so the later rows don't run.
        ASSERT_TRUE(waitShown(device, "Notices/Warning"));
        device.call([](Driver& d) { d.frames(30); });
        EXPECT_EQ(device.call([](Driver& d) { return d.label("Notices/Warning/WarningText"); }), "链接失败,请重新链接");
        EXPECT_EQ(errorLines(device, c.errorPrefix), 1u);
        EXPECT_EQ(errorLines(device, ""), 1u) << "one attempt, one error line";
        EXPECT_FALSE(onMain(device, [](MainControl& m) { return m.isConnection; }));
    }
}

TEST_F(StartupTest, TheApplicationKeyNeverReachesTheLog) {
    auto& device = addDevice();
    ASSERT_TRUE(waitConnected(device));
    // This is the default key, so the device above must be added without an adjust that replaces
    // it; otherwise the search would look for a key the game never used.
    auto key = Settings{}.appKey;
    for (const auto& line : device.log()) EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
}

// After a fresh connection the old client is gone; custom events arrive through the new one.
TEST_F(StartupTest, RetryConnectAfterStartUpReplacesTheClient) {
    auto& master = addDevice({.seed = 1});
    auto& player = addDevice({.seed = 2});
    ASSERT_TRUE(waitConnected(player));
    // Read before the tap, because the fresh connection draws a new id and overwrites this one.
    auto before = randId(player);
    player.call([](Driver& d) { d.tap("StartCanvas/RetryConnectButton"); });
    ASSERT_TRUE(waitShown(player, "Notices/ConnectSuccess"));
    EXPECT_NE(randId(player), before);

    // The room is created after the reconnect, so the player's place in it belongs to the new
    // client from the start.
    createRoom(master, {.name = "重连房"});
    joinRoomByName(player, "重连房");
    // A fatal assertion inside a helper returns from that helper only; this line stops the test if
    // either step above failed.
    ASSERT_FALSE(HasFatalFailure());
    master.call([](Driver& d) {
        d.tap("RoomCanvas/MasterExitButton");
        d.tap("RoomCanvas/MasterExitWarning/ConfirmButton");
    });
    EXPECT_TRUE(waitShown(player, "Notices/CloseRoomWarning")) << "the close event came through the new client";
}

TEST_F(StartupTest, QuittingTellsTheComplianceKitTwice) {
    auto& device = addDevice();
    ASSERT_TRUE(waitConnected(device));
    // The kit is looked up before shutdown() and read after it within one call, so it must outlive
    // the shutdown. The cast to a reference throws if the service is some other kit.
    auto leaves = device.call([](Driver&) {
        auto& kit = dynamic_cast<StandInComplianceKit&>(Device::current().service<ComplianceKit>());
        Device::current().shutdown();
        return kit.leaves();
    });
    EXPECT_EQ(leaves, 2);
}

}  // namespace
}  // namespace qa::testing
