// Entering a room by name and by random entry through the enter dialog, with every refusal.
#include "tests/game_support/GameFixture.h"

#include "platform/roomclient/RoomClient.h"

namespace qa::testing {
namespace {

// Sends a player through the enter dialog against rooms that other devices host, and checks what
// he reads and where he ends up. Rooms are made first through their masters, and a changed setting
// is waited for before anyone tries to enter. The two table tests reuse one player for all rows,
// so an attempt is undone, by closing notice and dialog or by leaving the room, before the next
// one starts. Refusals are all read from the one label named here.
constexpr const char* notice = "EnterRoomCanvas/Warning/WarningText";

std::string roomShown(GameDevice& device) {
    return device.call([](Driver& d) { return d.label("RoomCanvas/Header/roomName"); });
}

class EnterRoomTest : public GameFixture {};

TEST_F(EnterRoomTest, JoiningByNameTellsEveryRefusal) {
    auto& master = addDevice({.seed = 1});
    // A couple room holds two, so its master and the partner who joins below already fill it.
    createRoom(master, {.name = "满员", .couple = true, .banks = {true, false, false, false}});
    auto& partner = addDevice({.seed = 2});
    joinRoomByName(partner, "满员");
    auto& shut = addDevice({.seed = 3});
    createRoom(shut, {.name = "关门"});
    // A fatal failure inside a helper ends only that helper; without this check the test would go
    // on with rooms that were never made.
    ASSERT_FALSE(HasFatalFailure());
    // Nothing in the game turns the service's open flag off; the master's operation can.
    shut.call([](Driver&) { MainControl::_instance->SetRoomOpenOrNot(false); });
    // The flag comes back through the service. A join sent before that could still find the room
    // open.
    ASSERT_TRUE(waitFor(shut, [](Driver&) { return !MainControl::_instance->client->currentRoom()->open; }));

    auto& player = addDevice({.seed = 4, .cuttable = true});
    ASSERT_TRUE(waitConnected(player));
    struct Case {
        int line;
        const char* room;
        const char* text;
    } cases[] = {
        {__LINE__, "", "房间名不能为空"},
        {__LINE__, "没有这个房间", "房间不存在"},
        {__LINE__, "满员", "房间已满，请加入其他房间"},
        {__LINE__, "关门", "房间已关闭"},
    };
    // Each row expects a different text, so waitLabel cannot be satisfied by what the row before
    // left in the label.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line);
        confirmJoinByName(player, c.room);
        EXPECT_TRUE(waitLabel(player, notice, c.text));
        EXPECT_TRUE(player.call([](Driver& d) { return d.shown("EnterRoomCanvas") && !d.shown("RoomCanvas"); }));
        // The notice lies over the dialog and is closed first; the next row opens the dialog anew.
        player.call([](Driver& d) {
            d.tap("EnterRoomCanvas/Warning/CloseButton");
            d.tap("EnterRoomCanvas/CloseButton");
        });
    }
    cutConnection(player);
    ASSERT_TRUE(waitFor(player, [](Driver&) { return !MainControl::_instance->client->isConnected(); }));
    // While connected this name gave the "full" text, so the different text now shows that the
    // missing connection decided.
    confirmJoinByName(player, "满员");
    EXPECT_TRUE(waitLabel(player, notice, "加入房间失败"));
}

TEST_F(EnterRoomTest, ARoomItsMasterClosedIsEnteredAndLeftAgain) {
    auto& master = addDevice({.seed = 1});
    createRoom(master, {.name = "已关闭"});
    ASSERT_FALSE(HasFatalFailure());
    master.call([](Driver& d) {
        d.tap("RoomCanvas/Header/EditorButton");
        d.tap("RoomCanvas/RoomEditorCanvas/EditorEntryWays/Closed");
        d.tap("RoomCanvas/RoomEditorCanvas/ConfirmButton");
    });
    // The player must not try before the new entry way has come back from the service.
    ASSERT_TRUE(waitLabel(master, "RoomCanvas/Header/EntryWay", "关闭房间"));

    auto& player = addDevice({.seed = 2});
    ASSERT_TRUE(waitConnected(player));
    confirmJoinByName(player, "已关闭");
    // The text equals the one for the service's open flag, so only the master's log below tells
    // the two refusals apart: here the player really was inside for a moment.
    EXPECT_TRUE(waitLabel(player, notice, "房间已关闭"));
    EXPECT_FALSE(player.call([](Driver& d) { return d.shown("RoomCanvas"); }));
    EXPECT_EQ(memberCount(player), 0);
    // The members saw him come and go.
    EXPECT_TRUE(waitLog(master, "number2"));
    EXPECT_TRUE(waitLog(master, "kick4"));
    EXPECT_EQ(memberCount(master), 1);
}

TEST_F(EnterRoomTest, RandomEntryMatchesTheWishesOnTheLobbyKeys) {
    auto& player = addDevice({.seed = 9});
    ASSERT_TRUE(waitConnected(player));
    confirmRandomEntry(player, {});
    EXPECT_TRUE(waitLabel(player, notice, "没有符合条件的房间"));
    player.call([](Driver& d) {
        d.tap("EnterRoomCanvas/Warning/CloseButton");
        d.tap("EnterRoomCanvas/CloseButton");
    });

    // Oldest first: a hidden room, then personal only, personal and couple, a couple room.
    auto& hidden = addDevice({.seed = 1});
    // This room is the oldest and has the couple and party banks. If random entry could find it,
    // it would be taken for the row without wishes, the row that needs the couple bank and the
    // party row.
    createRoom(hidden, {.name = "隐藏", .banks = {true, true, false, true}, .randomEntry = false});
    auto& personal = addDevice({.seed = 2});
    createRoom(personal, {.name = "个人"});
    auto& both = addDevice({.seed = 3});
    createRoom(both, {.name = "个人加双人", .banks = {true, true, false, false}});
    auto& couple = addDevice({.seed = 4});
    createRoom(couple, {.name = "情侣", .couple = true, .banks = {false, false, true, false}});
    ASSERT_FALSE(HasFatalFailure());

    struct Case {
        int line;
        const char* reason;
        EntryWish wish;
        const char* joined;  // null: refused
    } cases[] = {
        {__LINE__, "no wish matches on the room type alone; the hidden room is never found", {}, "个人"},
        {__LINE__, "must have the couple bank", {.has = {false, true, false, false}}, "个人加双人"},
        {__LINE__, "must not have the couple bank", {.no = {false, true, false, false}}, "个人"},
        {__LINE__,
         "the must-have wish wins when both are on",
         {.has = {false, true, false, false}, .no = {false, true, false, false}},
         "个人加双人"},
        {__LINE__, "a couple room", {.couple = true}, "情侣"},
        {__LINE__,
         "the party wish is not asked in a couple room",
         {.couple = true, .has = {false, false, false, true}},
         "情侣"},
        {__LINE__, "nobody has the party bank visible", {.has = {false, false, false, true}}, nullptr},
    };
    // Among several matches the oldest room wins. Wishing for the couple bank passes over 个人 and
    // lands in 个人加双人; refusing that bank stops at 个人.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line << ": " << c.reason);
        confirmRandomEntry(player, c.wish);
        if (c.joined) {
            // Fatal, because reading the header and leaving both need the room screen.
            ASSERT_TRUE(waitShown(player, "RoomCanvas"));
            EXPECT_EQ(roomShown(player), c.joined);
            EXPECT_FALSE(player.call([](Driver& d) { return d.shown("EnterRoomCanvas"); }));
            // The master stays behind, so the room is there again for the next row.
            leaveRoom(player);
        } else {
            // The notice keeps its text from the first refusal: wait for it to be shown again.
            ASSERT_TRUE(waitShown(player, "EnterRoomCanvas/Warning"));
            EXPECT_TRUE(waitLabel(player, notice, "没有符合条件的房间"));
            // The dialog may stay open, as the refused row is the last one.
            player.call([](Driver& d) { d.tap("EnterRoomCanvas/Warning/CloseButton"); });
        }
    }
}

}  // namespace
}  // namespace qa::testing
