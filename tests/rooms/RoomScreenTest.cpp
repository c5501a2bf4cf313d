// The room screen's header, the master's controls and the settings editor, seen by every member.
#include "tests/game_support/GameFixture.h"

#include "platform/roomclient/RoomClient.h"
#include "rooms/RoomControl.h"
#include "roomservice/Settings.h"
#include "tests/roomservice/TestClient.h"

namespace qa::testing {
namespace {

// Checks the room screen on several devices at once: what the master changes in the settings
// editor must come back through the service and show in every member's header. RoomScreenTest
// starts with a room of four holding a master and one player; the couple room has a bare fixture
// and makes its own. The header is squeezed into one string, so a single comparison covers all
// settings. Changes are waited for, while refusals made on the master's own device are read at
// once.
constexpr const char* masterControls[] = {"RoomCanvas/Header/EditorButton", "RoomCanvas/MasterExitButton",
                                          "RoomCanvas/GetQuestionButton"};
// The order personal, couple, marry, party is that of the banks given to createRoom, and it fixes
// the order of the digits in the header string.
constexpr const char* headerBanks[] = {
    "RoomCanvas/Header/QuestionsBank/PersonalBank", "RoomCanvas/Header/QuestionsBank/CoupleBank",
    "RoomCanvas/Header/QuestionsBank/MarryBank", "RoomCanvas/Header/QuestionsBank/PartyBank"};
// Same order as headerBanks, so index 1 is the couple bank in both.
constexpr const char* editorBanks[] = {"RoomCanvas/RoomEditorCanvas/EditorQuestionBanks/PersonalBank",
                                       "RoomCanvas/RoomEditorCanvas/EditorQuestionBanks/CoupleBank",
                                       "RoomCanvas/RoomEditorCanvas/EditorQuestionBanks/MarryBank",
                                       "RoomCanvas/RoomEditorCanvas/EditorQuestionBanks/PartyBank"};

// The header as one line: name, size, entry way, the shown banks with their state, time limit.
std::string headerHere(Driver& d) {
    std::string line = d.label("RoomCanvas/Header/roomName") + "|" + d.label("RoomCanvas/Header/roomSize") + "|" +
                       d.label("RoomCanvas/Header/EntryWay") + "|";
    // A hidden bank gives "-" whatever its toggle holds. Personal on, couple off, marry hidden and
    // party on read "10-1".
    for (auto* bank : headerBanks) line += d.shown(bank) ? (d.toggleOn(bank) ? "1" : "0") : "-";
    return line + "|" + (d.toggleOn("RoomCanvas/Header/TimeLimit") ? "限时" : "不限时");
}
std::string header(GameDevice& device) {
    return device.call([](Driver& d) { return headerHere(d); });
}
// The whole line is built again on each try, so the settings must all be right at the same moment,
// not one after the other.
bool waitHeader(GameDevice& device, const std::string& expected) {
    return waitFor(device, [&](Driver& d) { return headerHere(d) == expected; });
}

class RoomScreenTest : public GameFixture {
protected:
    // Runs after the two devices below are constructed. GoogleTest skips the test body after a
    // fatal failure in here, so the tests of this fixture need no check of their own. Size option
    // 1 is the "4人" in the expected headers.
    void SetUp() override {
        createRoom(master, {.name = "客厅", .sizeOption = 1, .banks = {true, false, false, true}});
        joinRoomByName(player, "客厅");
    }
    // Initialised in this order, after the GameFixture base, which is what lets addDevice be
    // called here.
    GameDevice& master = addDevice({.seed = 1});
    GameDevice& player = addDevice({.seed = 2});
};

TEST_F(RoomScreenTest, EveryMemberSeesTheSettingsAndOnlyTheMasterHisControls) {
    for (auto* device : {&master, &player}) EXPECT_EQ(header(*device), "客厅|4人|条件匹配|10-1|不限时");
    for (auto* control : masterControls) {
        EXPECT_TRUE(master.call([&](Driver& d) { return d.shown(control); })) << control;
        EXPECT_FALSE(player.call([&](Driver& d) { return d.shown(control); })) << control;
    }
    // Both open the same card, the master's, so the kick button can differ only by who is looking.
    for (auto* device : {&master, &player}) device->call([](Driver& d) { d.tap("RoomCanvas/PeopleCard"); });
    EXPECT_TRUE(master.call([](Driver& d) { return d.shown("RoomCanvas/BigCard/KickButton"); }));
    EXPECT_FALSE(player.call([](Driver& d) { return d.shown("RoomCanvas/BigCard/KickButton"); }));
    // No device here gets a stored name, so the master goes by the default one.
    EXPECT_EQ(onMain(player, [](MainControl&) { return RoomControl::_instance->RoomMasterName; }), "未命名");
}

TEST_F(RoomScreenTest, TheMastersEditsReachEveryMember) {
    master.call([](Driver& d) { d.tap("RoomCanvas/Header/EditorButton"); });
    // The editor opens filled from the room.
    EXPECT_TRUE(master.call([](Driver& d) {
        // The marry bank is hidden because this is not a couple room; the other three repeat what
        // SetUp chose.
        return d.toggleOn(editorBanks[0]) && !d.toggleOn(editorBanks[1]) && d.toggleOn(editorBanks[3]) &&
               !d.shown(editorBanks[2]) && d.toggleOn("RoomCanvas/RoomEditorCanvas/EditorEntryWays/Random");
    }));
    // Couple on and party off turn "10-1" into "11-0"; the marry bank stays hidden.
    master.call([](Driver& d) {
        d.toggle(editorBanks[1], true);
        d.toggle(editorBanks[3], false);
        d.toggle("RoomCanvas/RoomEditorCanvas/HasTimeLimit", true);
        d.tap("RoomCanvas/RoomEditorCanvas/EditorEntryWays/ByName");
        d.tap("RoomCanvas/RoomEditorCanvas/ConfirmButton");
    });
    EXPECT_FALSE(master.call([](Driver& d) { return d.shown("RoomCanvas/RoomEditorCanvas"); })) << "closes at once";
    for (auto* device : {&master, &player})
        EXPECT_TRUE(waitHeader(*device, "客厅|4人|指定房名|11-0|限时")) << header(*device);
    EXPECT_TRUE(onMain(master, [](MainControl& m) { return m.isTimeLimit; }));
    EXPECT_FALSE(onMain(player, [](MainControl& m) { return m.isTimeLimit; })) << "the switch is the master's own";

    // Entry by name only: random entry no longer finds the room, a name still does.
    auto& late = addDevice({.seed = 3});
    ASSERT_TRUE(waitConnected(late));
    // Random entry depends on the room's visible flag, which arrives separately from the header
    // text. Trying earlier could still find the room.
    ASSERT_TRUE(waitFor(master, [](Driver&) { return !MainControl::_instance->client->currentRoom()->visible; }));
    confirmRandomEntry(late, {});
    EXPECT_TRUE(waitLabel(late, "EnterRoomCanvas/Warning/WarningText", "没有符合条件的房间"));
    // Back to the lobby, since joinRoomByName goes through the dialog from the start.
    late.call([](Driver& d) {
        d.tap("EnterRoomCanvas/Warning/CloseButton");
        d.tap("EnterRoomCanvas/CloseButton");
    });
    joinRoomByName(late, "客厅");
}

// The editor shows the time limit of the room it edits: after a timed room, a new room's
// editor opens with the limit off, and saving another change keeps it off.
TEST_F(RoomScreenTest, TheEditorOpensWithTheRoomsOwnTimeLimit) {
    const char* limit = "RoomCanvas/RoomEditorCanvas/HasTimeLimit";
    master.call([&](Driver& d) {
        d.tap("RoomCanvas/Header/EditorButton");
        d.toggle(limit, true);
        d.tap("RoomCanvas/RoomEditorCanvas/ConfirmButton");
    });
    // The editor is filled from the room, so reopening it before the change has come back would
    // show the old limit.
    ASSERT_TRUE(waitHeader(master, "客厅|4人|条件匹配|10-1|限时"));
    master.call([&](Driver& d) {
        d.tap("RoomCanvas/Header/EditorButton");
        EXPECT_TRUE(d.toggleOn(limit)) << "the room's limit is on";
        // Left without confirming: this visit only looks and must not save anything.
        d.tap("RoomCanvas/RoomEditorCanvas/CloseButton");
    });

    leaveRoom(master);
    // Same size and banks as the first room, so a limit left over from it would be the only
    // difference in the header.
    createRoom(master, {.name = "新客厅", .sizeOption = 1, .banks = {true, false, false, true}});
    master.call([&](Driver& d) {
        d.tap("RoomCanvas/Header/EditorButton");
        EXPECT_FALSE(d.toggleOn(limit)) << "the new room has no limit";
        // Some other setting has to change, so that a save really goes out with the limit
        // untouched: "10-1" becomes "11-1" and the limit stays off.
        d.toggle(editorBanks[1], true);
        d.tap("RoomCanvas/RoomEditorCanvas/ConfirmButton");
    });
    EXPECT_TRUE(waitHeader(master, "新客厅|4人|条件匹配|11-1|不限时")) << header(master);
    EXPECT_FALSE(onMain(master, [](MainControl& m) { return m.isTimeLimit; }));
}

// Closing through the editor is a setting of the room, kept apart from the service's own open
// flag. That is why the flag still reads open at the end.
TEST_F(RoomScreenTest, AClosedRoomShowsClosedAndTheEditorOpensOnIt) {
    master.call([](Driver& d) {
        d.tap("RoomCanvas/Header/EditorButton");
        d.tap("RoomCanvas/RoomEditorCanvas/EditorEntryWays/Closed");
        d.tap("RoomCanvas/RoomEditorCanvas/ConfirmButton");
    });
    // The master is waited for as well, because his editor is opened again right after this.
    for (auto* device : {&master, &player}) EXPECT_TRUE(waitLabel(*device, "RoomCanvas/Header/EntryWay", "关闭房间"));
    master.call([](Driver& d) { d.tap("RoomCanvas/Header/EditorButton"); });
    EXPECT_TRUE(
        master.call([](Driver& d) { return d.toggleOn("RoomCanvas/RoomEditorCanvas/EditorEntryWays/Closed"); }));
    EXPECT_TRUE(onMain(master, [](MainControl& m) { return m.getRoomOpened(); }))
        << "the service's open flag is untouched";
}

// The couple bank is already off and the marry bank is hidden, so switching off personal and party
// leaves no bank to draw from.
TEST_F(RoomScreenTest, TheEditorRefusesARoomWithoutAnApplicableBank) {
    master.call([](Driver& d) {
        d.tap("RoomCanvas/Header/EditorButton");
        d.toggle(editorBanks[0], false);
        d.toggle(editorBanks[3], false);
        d.tap("RoomCanvas/RoomEditorCanvas/ConfirmButton");
    });
    EXPECT_TRUE(master.call([](Driver& d) { return d.shown("RoomCanvas/RoomEditorCanvas/Warning"); }));
    EXPECT_TRUE(master.call([](Driver& d) { return d.shown("RoomCanvas/RoomEditorCanvas"); })) << "stays open";
    EXPECT_EQ(master.logCount("尝试更改房间属性"), 0u) << "nothing is sent";
}

TEST_F(RoomScreenTest, NoEditingWhileAQuestionIsAnswered) {
    master.call([](Driver& d) {
        d.tap("RoomCanvas/GetQuestionButton");
        d.tap("RoomCanvas/GetQuestionCanvasShow/ConfirmButton");
    });
    // The refusal hangs on this state. A tap made before it is set would meet a room that is not
    // answering yet.
    ASSERT_TRUE(waitFor(master, [](Driver&) { return MainControl::_instance->RoomIsAnswering; }));
    master.call([](Driver& d) { d.tap("RoomCanvas/Header/EditorButton"); });
    EXPECT_TRUE(master.call([](Driver& d) { return d.shown("RoomCanvas/YouCanEditorRoom"); }));
    EXPECT_FALSE(master.call([](Driver& d) { return d.shown("RoomCanvas/RoomEditorCanvas"); }));
}

// The room of four is full with four; the master makes it five and the next friend gets in,
// then cannot make it smaller than the players present.
TEST_F(RoomScreenTest, TheMasterChangesTheRoomSizeNeverBelowThePlayersPresent) {
    auto& third = addDevice({.seed = 3});
    auto& fourth = addDevice({.seed = 4});
    auto& fifth = addDevice({.seed = 5});
    // With the master and the player from SetUp, these two bring the room to its limit of four.
    joinRoomByName(third, "客厅");
    joinRoomByName(fourth, "客厅");
    ASSERT_TRUE(waitConnected(fifth));
    confirmJoinByName(fifth, "客厅");
    ASSERT_TRUE(waitLabel(fifth, "EnterRoomCanvas/Warning/WarningText", "房间已满，请加入其他房间"));
    // Only the notice is closed. The dialog stays open with the name in it, and the confirm tap
    // further down tries again with that.
    fifth.call([](Driver& d) { d.tap("EnterRoomCanvas/Warning/CloseButton"); });

    // The option is an index into the sizes: 0 is 3人, 1 is 4人, 2 is 5人.
    auto chooseSize = [&](int option) {
        master.call([&](Driver& d) {
            d.tap("RoomCanvas/Header/EditorButton");
            d.choose("RoomCanvas/RoomEditorCanvas/EditorRoomSize", option);
            d.tap("RoomCanvas/RoomEditorCanvas/ConfirmButton");
        });
    };
    chooseSize(2);  // 5人
    // The new size must be in force before the fifth player tries again, or he would be refused as
    // before.
    for (auto* device : {&master, &player}) EXPECT_TRUE(waitHeader(*device, "客厅|5人|条件匹配|10-1|不限时"));
    fifth.call([](Driver& d) { d.tap("EnterRoomCanvas/ConfirmButton"); });
    ASSERT_TRUE(waitShown(fifth, "RoomCanvas"));

    chooseSize(0);  // 3人, with five present
    EXPECT_TRUE(waitLabel(master, "Notices/Warning/WarningText", "房间人数不能少于现有的 5 人"));
    EXPECT_TRUE(shown(master, "RoomCanvas/RoomEditorCanvas")) << "the editor stays open";
    // Nothing may have reached the others: the size is still the five set before.
    EXPECT_EQ(header(player), "客厅|5人|条件匹配|10-1|不限时");
}

class CoupleRoomScreenTest : public GameFixture {};

TEST_F(CoupleRoomScreenTest, TheEditorHidesThePartyBankAndSavesItAsFilled) {
    auto& master = addDevice();
    // The party bank is asked for on purpose, although a couple room does not offer it: the header
    // shows "101-", with the last place hidden.
    createRoom(master, {.name = "二人", .couple = true, .banks = {true, false, true, true}});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(header(master), "二人|2人|条件匹配|101-|不限时");
    master.call([](Driver& d) {
        d.tap("RoomCanvas/Header/EditorButton");
        d.toggle(editorBanks[1], true);
        d.tap("RoomCanvas/RoomEditorCanvas/ConfirmButton");
    });
    EXPECT_TRUE(waitHeader(master, "二人|2人|条件匹配|111-|不限时")) << header(master);
    // The header cannot tell a hidden bank that is on from one that is off, so the stored property
    // is read instead. It is false even though the room was created with the party bank wished
    // for.
    EXPECT_FALSE(master.call([](Driver&) { return MainControl::_instance->getRoomPropert().getBool("PartyBank"); }));
}

TEST_F(RoomScreenTest, TheHeaderShowsAWatchingScreenAndTheMasterSendsItAway) {
    constexpr const char* mark = "RoomCanvas/Header/ScreenMark";
    constexpr const char* dismiss = "RoomCanvas/Header/ScreenMark/DismissScreenButton";
    EXPECT_FALSE(shown(master, mark));
    // A bare protocol client takes the part of the screen, as it is no game device. It has to
    // connect before it may watch.
    roomd::test::TestClient screen(serverPort());
    screen.ok("connect", {{"appId", roomd::kDefaultAppId},
                          {"appKey", roomd::kDefaultAppKey},
                          {"userId", "tv"},
                          {"gameVersion", "0.0.1"}});
    screen.ok("watch", {{"name", "客厅"}});
    for (GameDevice* device : {&master, &player}) {
        ASSERT_TRUE(waitLabel(*device, "RoomCanvas/Header/ScreenMark/Text", "大屏幕在看"));
        EXPECT_TRUE(shown(*device, mark));
    }
    // Both members see the mark, but only the master gets the button.
    EXPECT_TRUE(shown(master, dismiss));
    EXPECT_FALSE(shown(player, dismiss));
    master.call([&](Driver& d) { d.tap(dismiss); });
    // The screen itself is told that it was removed; the mark then goes from both headers.
    EXPECT_EQ(screen.push("removed")["code"], 4207);
    ASSERT_TRUE(waitFor(player, [&](Driver& d) { return !d.shown(mark); }));
    ASSERT_TRUE(waitFor(master, [&](Driver& d) { return !d.shown(mark); }));
    // The screen never took a seat, so sending it away leaves both players in place.
    EXPECT_EQ(memberCount(master), 2);
}

}  // namespace
}  // namespace qa::testing
