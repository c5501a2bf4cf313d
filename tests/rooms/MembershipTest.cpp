// Membership notifications and the ways out of a room: leaving, kicking, closing with its
// ten-second window, a lost connection with going back or reconnecting, removal by the service.
#include "tests/game_support/GameFixture.h"

#include "frontend/model/HitTest.h"
#include "frontend/model/Placement.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/roomclient/RoomClient.h"
#include "play/CardParts.h"

namespace qa::testing {
namespace {

// Makes the function that stores a player's name in a device's preferences; it is passed as stored
// when the device is added. It keeps the pointer and not a copy of the text, so the name must
// outlive it, as the string literals used here do.
std::function<void(Prefs&)> named(const char* name) {
    return [name](Prefs& p) { p.setString("SavedName", name); };
}

int cardsShown(Driver& d) {
    int n = 0;
    for (int i = 0; i < 6; ++i)
        n += d.shown(i == 0 ? "RoomCanvas/PeopleCard" : "RoomCanvas/PeopleCard (" + std::to_string(i) + ")");
    return n;
}

// The opacity of the guest's card on this device: dimmed while he is away.
bool guestCardAlpha(GameDevice& device, float alpha) {
    return waitFor(device, [&](Driver& d) { return d.opacity("RoomCanvas/PeopleCard (1)") == alpha; });
}

// Whether a finger on the middle of this button reaches it on the screen as drawn: no notice
// drawn over it takes the tap.
bool inFront(GameDevice& device, const std::string& button) {
    // Lays the scene out afresh and asks which object a tap on the middle of the button would
    // reach. A box at x 100 with width 60 is probed at x 130. The answer is compared by address,
    // so another object on top gives false, and so does a button that has no place in the layout.
    return device.call([&](Driver&) {
        auto& scene = Device::current().scene();
        frontend::Placement placement;
        placement.rebuild(scene.root());
        auto* object = &scene.require(button);
        auto* placed = placement.find(object);
        if (!placed) return false;
        frontend::Point middle{placed->box.x + placed->box.w / 2, placed->box.y + placed->box.h / 2};
        return frontend::tapTarget(placement, middle) == object;
    });
}

// Waits for exactly this number, so a card too many fails as much as a card too few.
bool waitCards(GameDevice& device, int count) {
    return waitFor(device, [&](Driver& d) { return cardsShown(d) == count; });
}

class MembershipTest : public GameFixture {
protected:
    // Both devices are added while the fixture is constructed, before a test body runs, and in
    // this order. The names give the usual roles; whoever creates a room is its master, and in one
    // test below that is the guest.
    GameDevice& master = addDevice({.seed = 1, .cuttable = true, .stored = named("房主")});
    GameDevice& guest = addDevice({.seed = 2, .cuttable = true, .stored = named("客人")});
};

// The cards are filled in order of entry without gaps. With three members the third player is on
// card (2); when the guest leaves, he has to move to card (1) and card (2) has to disappear.
TEST_F(MembershipTest, JoinsAndDeparturesRefillTheCards) {
    auto& third = addDevice({.seed = 3, .stored = named("老三")});
    createRoom(master, {.name = "三人行"});
    ASSERT_TRUE(waitCards(master, 1));
    joinRoomByName(guest, "三人行");
    joinRoomByName(third, "三人行");
    ASSERT_FALSE(HasFatalFailure());
    for (auto* device : {&master, &guest, &third}) EXPECT_TRUE(waitCards(*device, 3));
    EXPECT_TRUE(waitLog(master, "number3"));

    leaveRoom(guest);
    EXPECT_TRUE(waitLog(master, "kick4"));
    for (auto* device : {&master, &third}) {
        EXPECT_TRUE(waitCards(*device, 2));
        EXPECT_TRUE(waitLabel(*device, "RoomCanvas/PeopleCard (1)/PeopleName", "老三")) << "the later player moves up";
    }
    EXPECT_FALSE(shown(guest, "RoomCanvas"));
}

// A later entry replaces the earlier subscriptions: each notification is handled once.
TEST_F(MembershipTest, EnteringAgainDoesNotDoubleTheHandlers) {
    // The master is alone in the first room, so the first number2 in his log can come only from
    // the guest entering the second room.
    createRoom(master, {.name = "第一间"});
    leaveRoom(master);
    createRoom(master, {.name = "第二间"});
    joinRoomByName(guest, "第二间");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitLog(master, "number2"));
    // waitLog is satisfied by the first line. The extra 30 frames give a leftover handler from the
    // first room time to log a second one before the count is taken.
    master.call([](Driver& d) { d.frames(30); });
    EXPECT_EQ(master.logCount("number2"), 1u);
}

// Kicking takes three taps: a member's card, the button on the big card, and the confirmation. The
// test does this first on the master's own card and then on the guest's.
TEST_F(MembershipTest, TheMasterKicksAPlayerButNotHimself) {
    createRoom(master, {.name = "踢人"});
    joinRoomByName(guest, "踢人");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitCards(master, 2));

    // His own card: refused, nothing sent, the confirmation and the big card stay.
    master.call([](Driver& d) {
        d.tap("RoomCanvas/PeopleCard");
        d.tap("RoomCanvas/BigCard/KickButton");
        d.tap("RoomCanvas/KickWarning/ConfirmButton");
    });
    EXPECT_TRUE(shown(master, "RoomCanvas/KickRoomMasterWarning"));
    EXPECT_TRUE(shown(master, "RoomCanvas/KickWarning") && shown(master, "RoomCanvas/BigCard"));
    EXPECT_TRUE(inFront(master, "RoomCanvas/KickRoomMasterWarning/CloseButton"))
        << "the refusal is drawn over the confirmation that caused it";
    // kick1 is logged once the confirmation is tapped. kick2 must not follow it, since the attempt
    // on his own card ends there.
    EXPECT_EQ(master.logCount("kick1"), 1u);
    EXPECT_EQ(master.logCount("kick2"), 0u);
    // The panels lie on each other, so they are closed from the top down: the refusal, the
    // confirmation, the big card. After that the guest's card can be tapped.
    master.call([](Driver& d) {
        d.tap("RoomCanvas/KickRoomMasterWarning/CloseButton");
        d.tap("RoomCanvas/KickWarning/CloseButton");
        d.tap("RoomCanvas/BigCard/CloseButton");
    });

    master.call([](Driver& d) {
        d.tap("RoomCanvas/PeopleCard (1)");
        d.tap("RoomCanvas/BigCard/KickButton");
        d.tap("RoomCanvas/KickWarning/ConfirmButton");
    });
    ASSERT_TRUE(waitShown(guest, "Notices/KickWarning"));
    EXPECT_FALSE(shown(guest, "RoomCanvas"));
    EXPECT_EQ(guest.logCount("你被踢出房间了"), 1u);
    EXPECT_TRUE(waitLog(master, "发送踢人事件"));
    // The guest entered second and has actor id 2, so this line shows that the kick was addressed
    // to him and was sent once.
    EXPECT_EQ(master.logCount("actorid2"), 1u);
    // After a successful kick both panels close by themselves, unlike after the refusal above.
    EXPECT_FALSE(shown(master, "RoomCanvas/KickWarning") || shown(master, "RoomCanvas/BigCard"));
    EXPECT_TRUE(waitCards(master, 1));
    EXPECT_EQ(memberCount(guest), 0);
}

// Closing the room takes out the master as well, and both players see the same notice. On the
// master's device iscloseroom then stays set for ten seconds and silences the disconnection
// notice.
TEST_F(MembershipTest, ClosingSendsEverybodyOutAndQuietsTheMasterForTenSeconds) {
    createRoom(master, {.name = "散场"});
    joinRoomByName(guest, "散场");
    ASSERT_FALSE(HasFatalFailure());
    master.call([](Driver& d) {
        d.tap("RoomCanvas/MasterExitButton");
        d.tap("RoomCanvas/MasterExitWarning/ConfirmButton");
    });
    for (auto* device : {&master, &guest}) {
        EXPECT_TRUE(waitShown(*device, "Notices/CloseRoomWarning"));
        EXPECT_FALSE(shown(*device, "RoomCanvas"));
        // The condition already runs on the device, so it uses memberCountHere, which takes no
        // device.
        EXPECT_TRUE(waitFor(*device, [](Driver&) { return memberCountHere() == 0; }));
        EXPECT_EQ(device->logCount("房间关闭"), 1u);
    }
    EXPECT_TRUE(onMain(master, [](MainControl& m) { return m.iscloseroom; }));

    // A lost connection inside the window shows no disconnection notice.
    cutConnection(master);
    // The missing notice proves something only after the client has noticed the loss. The frames
    // below then give the notice time to appear, should it be sent after all.
    ASSERT_TRUE(waitFor(master, [](Driver&) { return !MainControl::_instance->client->isConnected(); }));
    master.call([](Driver& d) { d.frames(10); });
    EXPECT_FALSE(shown(master, "Notices/DisconnectionWarning"));

    // The two steps enclose the end of the window: after 9.9 seconds the flag is still set, and
    // another 0.1 seconds clear it.
    master.call([](Driver& d) { d.advance(Seconds(9.9)); });
    EXPECT_TRUE(onMain(master, [](MainControl& m) { return m.iscloseroom; }));
    master.call([](Driver& d) { d.advance(Seconds(0.1)); });
    EXPECT_FALSE(onMain(master, [](MainControl& m) { return m.iscloseroom; }));
}

// The guest was looking at the master's big card when the master closed the room; in the next
// room that card, and any other panel the last room left open, must not greet him.
TEST_F(MembershipTest, ANewRoomShowsNoPanelOfTheLastOne) {
    const char* panels[] = {"BigCard",           "RoomEditorCanvas",      "RoomEditorCanvas/Warning",
                            "YouCanEditorRoom",  "KickRoomMasterWarning", "ExitWarning",
                            "MasterExitWarning", "KickWarning",           "InviteCanvas"};
    createRoom(master, {.name = "旧房间"});
    joinRoomByName(guest, "旧房间");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitCards(guest, 2));
    guest.call([&](Driver& d) {
        d.tap("RoomCanvas/PeopleCard");
        ASSERT_TRUE(d.shown("RoomCanvas/BigCard"));
        for (const char* panel : panels)
            Device::current().scene().require(std::string("RoomCanvas/") + panel).setShown(true);
    });
    master.call([](Driver& d) {
        d.tap("RoomCanvas/MasterExitButton");
        d.tap("RoomCanvas/MasterExitWarning/ConfirmButton");
    });
    ASSERT_TRUE(waitShown(guest, "Notices/CloseRoomWarning"));
    guest.call([](Driver& d) { d.tap("Notices/CloseRoomWarning/CloseButton"); });

    createRoom(guest, {.name = "新房间"});
    ASSERT_FALSE(HasFatalFailure());
    guest.call([&](Driver& d) {
        for (const char* panel : panels) EXPECT_FALSE(d.shown(std::string("RoomCanvas/") + panel)) << panel;
    });
}

// Moves the device's clock a second at a time, so the next try after a pause comes, until the
// screen shows what is wanted.
bool advanceUntil(GameDevice& device, const std::function<bool(Driver&)>& wanted) {
    return waitFor(device, [&](Driver& d) {
        d.advance(Seconds(1));
        return wanted(d);
    });
}

bool connectedNow(GameDevice& device) {
    return waitFor(device, [](Driver&) { return MainControl::_instance->client->isConnected(); });
}

// The seat is kept: no notice to tap, a small line while the device tries again by itself, then
// the same card back, on every device, and nobody dimmed once he is back.
TEST_F(MembershipTest, ALostConnectionComesBackToItsSeatByItself) {
    createRoom(master, {.name = "断线"});
    joinRoomByName(guest, "断线");
    ASSERT_FALSE(HasFatalFailure());

    cutConnection(guest, true);
    ASSERT_TRUE(waitShown(guest, "RoomCanvas/ReconnectingLine"));
    EXPECT_EQ(label(guest, "RoomCanvas/ReconnectingLine"), "重新连接中…");
    EXPECT_FALSE(shown(guest, "Notices/DisconnectionWarning"));
    EXPECT_TRUE(guestCardAlpha(master, inactiveCardAlpha)) << "the master sees the guest inactive";
    EXPECT_EQ(memberCount(master), 2) << "a lost player keeps his place";

    cutConnection(guest, false);
    ASSERT_TRUE(advanceUntil(guest, [](Driver& d) { return !d.shown("RoomCanvas/ReconnectingLine"); }));
    EXPECT_TRUE(shown(guest, "RoomCanvas"));
    EXPECT_TRUE(guestCardAlpha(master, 1.0f));
    EXPECT_TRUE(waitCards(guest, 2));
    EXPECT_TRUE(waitCards(master, 2)) << "the same seat, not a second card";
    EXPECT_EQ(membersOnServer(), 2u);
}

// Past the player time-to-live the service no longer holds the place: one notice, the start
// screen, and a fresh connection that can host at once.
TEST_F(MembershipTest, ASeatGoneMeanwhileIsToldOnceAndTheStartScreenIsReady) {
    createRoom(master, {.name = "过期"});
    joinRoomByName(guest, "过期");
    ASSERT_FALSE(HasFatalFailure());
    cutConnection(guest, true);
    ASSERT_TRUE(waitShown(guest, "RoomCanvas/ReconnectingLine"));
    advanceServerClock(std::chrono::seconds(121));
    ASSERT_TRUE(waitFor(master, [](Driver&) { return memberCountHere() == 1; }));

    cutConnection(guest, false);
    EXPECT_TRUE(advanceUntil(
        guest, [](Driver& d) { return d.label("Notices/Warning/WarningText") == "离开太久，房间里的座位已不再保留"; }));
    EXPECT_FALSE(shown(guest, "RoomCanvas") || shown(guest, "Notices/DisconnectionWarning"));
    EXPECT_TRUE(shown(guest, "StartCanvas"));
    ASSERT_TRUE(connectedNow(guest));
    guest.call([](Driver& d) { d.tap("Notices/Warning/CloseButton"); });
    createRoom(guest, {.name = "再开一间"});
}

// A connection lost after the room was left is no reason to offer going back into it.
TEST_F(MembershipTest, ALostConnectionAfterLeavingOffersNoWayBack) {
    createRoom(master, {.name = "走了"});
    leaveRoom(master);
    // Leaving has to be complete before the cut. A connection lost while the client still has a
    // current room would rightly bring up the notice.
    ASSERT_TRUE(waitFor(master, [](Driver&) { return !MainControl::_instance->client->currentRoom(); }));
    cutConnection(master);
    ASSERT_TRUE(waitFor(master, [](Driver&) { return !MainControl::_instance->client->isConnected(); }));
    master.call([](Driver& d) { d.frames(10); });
    EXPECT_FALSE(shown(master, "Notices/DisconnectionWarning"));
    EXPECT_TRUE(shown(master, "StartCanvas"));
    // The log is checked too, so the loss was not even handled as one that happened in a room.
    EXPECT_EQ(master.logCount("房间断线"), 0u);
}

TEST_F(MembershipTest, ReconnectingOutsideAnyRoomShowsNothing) {
    ASSERT_TRUE(waitConnected(guest));
    // Called directly, because the button for it is on the disconnection notice, and that does not
    // appear outside a room.
    guest.call([](Driver&) { MainControl::_instance->REconnection(); });
    // Gives a notice time to appear before both checks for its absence.
    guest.call([](Driver& d) { d.frames(30); });
    EXPECT_FALSE(shown(guest, "Notices/Warning"));
    EXPECT_FALSE(shown(guest, "RoomCanvas"));
}

// The host's game quit with the server inside it: nobody was sent away, so nobody reads a kick.
// Every guest lands on the start screen and takes up a connection again by himself, ready to
// host or join once a server answers there.
TEST_F(MembershipTest, TheHostsServerEndingSendsEveryoneToTheStartScreen) {
    createRoom(master, {.name = "停服"});
    joinRoomByName(guest, "停服");
    ASSERT_FALSE(HasFatalFailure());
    // While the master's close window is open, the server's ending is still handled.
    master.call([](Driver&) { MainControl::_instance->iscloseroom = true; });
    stopServer();
    for (auto* device : {&master, &guest}) {
        EXPECT_TRUE(waitLabel(*device, "Notices/Warning/WarningText", "房主已结束游戏"));
        EXPECT_FALSE(shown(*device, "Notices/KickWarning"));
        EXPECT_FALSE(shown(*device, "RoomCanvas"));
        EXPECT_TRUE(shown(*device, "StartCanvas"));
        EXPECT_EQ(device->logCount("kick5"), 1u);
    }
    guest.call([](Driver& d) { d.frames(10); });
    EXPECT_FALSE(shown(guest, "Notices/DisconnectionWarning"));

    restartServer();
    ASSERT_TRUE(advanceUntil(guest, [](Driver&) { return MainControl::_instance->client->isConnected(); }));
    guest.call([](Driver& d) { d.tap("Notices/Warning/CloseButton"); });
    createRoom(guest, {.name = "新的一局"});
}

}  // namespace
}  // namespace qa::testing
