// Creating a room through the create dialog: every check, the room properties and options on
// the service, and the service's refusals.
#include "tests/game_support/GameFixture.h"

#include "platform/roomclient/RoomClient.h"

#include <algorithm>

namespace qa::testing {
namespace {

// Players fill in the create dialog from a RoomChoice, and the tests read the outcome from the
// dialog's warning, from the room held by the client and from the device's error lines. Where a
// room must come out they call createRoom; where a refusal is expected they call confirmCreate and
// look for the notice. Several tests add more devices to see the room from outside, as players who
// join it, are turned away or try to change it. State is read inside call or onMain, since it
// belongs to the device's own MainControl.
std::string createNotice(GameDevice& device) {
    return device.call([](Driver& d) { return d.label("CreatRoomCanvas/WarningCanvas/WarningText"); });
}

class CreateRoomTest : public GameFixture {};

// One row of the refusal table: line is filled from __LINE__ so that a failure inside the loop
// points to its row, and notice is the exact text expected for room.
struct Refused {
    int line;
    const char* reason;
    RoomChoice room;
    const char* notice;
};

// The first row breaks both rules, so its notice proves the order of the checks. The last two rows
// each tick a single bank that does not apply to that kind of room, which must count as no bank at
// all.
TEST_F(CreateRoomTest, TheDialogRefusesAnEmptyNameThenNoApplicableBank) {
    const Refused cases[] = {
        {__LINE__, "the name is tested first", {.name = "", .banks = {false, false, false, false}}, "房间名字不能为空"},
        {__LINE__, "no bank at all", {.name = "空房", .banks = {false, false, false, false}}, "题库不能为空"},
        {__LINE__,
         "marriage is not read for a group room",
         {.name = "群", .banks = {false, false, true, false}},
         "题库不能为空"},
        {__LINE__,
         "party is not read for a couple room",
         {.name = "侣", .couple = true, .banks = {false, false, false, true}},
         "题库不能为空"},
    };
    auto& player = addDevice();
    ASSERT_TRUE(waitConnected(player));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line << ": " << c.reason);
        confirmCreate(player, c.room);
        EXPECT_EQ(createNotice(player), c.notice);
        EXPECT_TRUE(player.call([](Driver& d) { return d.shown("CreatRoomCanvas"); })) << "the dialog stays open";
        EXPECT_EQ(memberCount(player), 0);
        // One device runs all the rows, so the warning is closed here to leave the dialog ready
        // for the next attempt.
        player.call([](Driver& d) { d.tap("CreatRoomCanvas/WarningCanvas/CloseButton"); });
    }
}

using Props = std::vector<std::pair<std::string, PropertyValue>>;

// Copies the pairs in the room's own order, so comparing the result with a list checks the order
// as well as the values. The device must be in a room, because the current room is dereferenced
// directly.
Props propsOf(GameDevice& device) {
    return device.call([](Driver&) {
        const Room* room = MainControl::_instance->client->currentRoom();
        return Props(room->properties.begin(), room->properties.end());
    });
}

TEST_F(CreateRoomTest, AGroupRoomCarriesItsFifteenPropertiesInOrder) {
    auto& master = addDevice();
    // The size is the option plus 3, so option 2 gives 5. The third bank, marriage, is ticked on
    // purpose: in a group room it must still come out as false.
    createRoom(master, {.name = "周末派对", .sizeOption = 2, .banks = {true, false, true, true}, .randomEntry = false});
    // A fatal failure inside a helper ends only that helper, so the test has to stop itself before
    // it reads a room that may not exist.
    ASSERT_FALSE(HasFatalFailure());
    // The Master property has to equal the creator's own randId, which is read from the running
    // device instead of being written into the list.
    auto id = onMain(master, [](MainControl& m) { return m.randId; });
    const Props expected{
        {"Name", std::string("周末派对")},
        {"Size", 5},
        {"PersonalBank", true},
        {"CoupleBank", false},
        {"MarryBank", false},
        {"PartyBank", true},
        {"isCoupleRoom", false},
        {"EntryWay", false},
        {"Master", id},
        {"MasterName", std::string("未命名")},
        {"TimeLimit", false},
        {"Open", true},
        {"NowQuestion", std::string("请等待抽取新题")},
        {"NowQuestionIndexInseve", std::string()},
        {"IsAnswering", false},
    };
    EXPECT_EQ(propsOf(master), expected);
    EXPECT_FALSE(master.call([](Driver& d) { return d.shown("CreatRoomCanvas"); }));
    EXPECT_FALSE(master.call([](Driver&) { return MainControl::_instance->client->currentRoom()->visible; }))
        << "a room entered only by name is not visible to random matching";
}

TEST_F(CreateRoomTest, ACoupleRoomHoldsTwoAndKeepsTheMarriageBank) {
    auto& master = addDevice();
    // Option 3 would mean 6 seats in a group room, and the party bank is ticked although a couple
    // room ignores it; neither may reach the properties.
    createRoom(master, {.name = "两人世界", .couple = true, .sizeOption = 3, .banks = {false, true, true, true}});
    ASSERT_FALSE(HasFatalFailure());
    auto props = propsOf(master);
    auto value = [&](const std::string& key) {
        return std::find_if(props.begin(), props.end(), [&](auto& p) { return p.first == key; })->second;
    };
    EXPECT_EQ(value("Size"), PropertyValue(2)) << "whatever the drop-down shows";
    EXPECT_EQ(value("isCoupleRoom"), PropertyValue(true));
    EXPECT_EQ(value("MarryBank"), PropertyValue(true));
    EXPECT_EQ(value("PartyBank"), PropertyValue(false)) << "whatever the hidden toggle shows";
    EXPECT_EQ(value("EntryWay"), PropertyValue(true));

    // Two players fill it: a third is refused as full.
    auto& second = addDevice({.seed = 2});
    joinRoomByName(second, "两人世界");
    auto& third = addDevice({.seed = 3});
    ASSERT_TRUE(waitConnected(third));
    // Only the confirm step is used here, because this join is meant to fail and the notice is
    // what counts.
    confirmJoinByName(third, "两人世界");
    EXPECT_TRUE(waitLabel(third, "EnterRoomCanvas/Warning/WarningText", "房间已满，请加入其他房间"));
}

TEST_F(CreateRoomTest, TheServiceRefusalsAreToldInTheDialog) {
    auto& first = addDevice({.seed = 1});
    createRoom(first, {.name = "重名"});
    auto& second = addDevice({.seed = 2, .cuttable = true});
    ASSERT_TRUE(waitConnected(second));

    // The name is not empty, so the refusal comes from the service and not from the dialog's own
    // checks. Option 1 gives a size of 4, which is read back below as 重名/4.
    confirmCreate(second, {.name = "重名", .sizeOption = 1});
    EXPECT_TRUE(waitLabel(second, "CreatRoomCanvas/WarningCanvas/WarningText", "房间名已存在"));
    EXPECT_TRUE(errorLines(second, "4311, ") == 1);
    // The parameters of the failed attempt stay.
    EXPECT_EQ(onMain(second, [](MainControl& m) { return m.roomName + "/" + std::to_string(m.roomSize); }), "重名/4");

    second.call([](Driver& d) { d.tap("CreatRoomCanvas/WarningCanvas/CloseButton"); });
    cutConnection(second);
    // The client must have noticed the cut before the next attempt; otherwise the request could
    // still go out on a connection that looks alive.
    ASSERT_TRUE(waitFor(second, [](Driver&) { return !MainControl::_instance->client->isConnected(); }));
    confirmCreate(second, {.name = "断线房"});
    EXPECT_TRUE(waitLabel(second, "CreatRoomCanvas/WarningCanvas/WarningText", "创建房间失败"));
    EXPECT_FALSE(second.call([](Driver& d) { return d.shown("RoomCanvas"); }));
}

// Besides the fixed master, our rooms let only the master change room properties and flags.
TEST_F(CreateRoomTest, OnlyTheMasterMayChangeTheRoom) {
    auto& master = addDevice({.seed = 1});
    createRoom(master, {.name = "房主说了算"});
    auto& player = addDevice({.seed = 2});
    joinRoomByName(player, "房主说了算");
    ASSERT_FALSE(HasFatalFailure());
    // The change is made on MainControl directly, so the result does not depend on which controls
    // the player's screen offers.
    player.call([](Driver&) { MainControl::_instance->ChangeRoomPropert(PropertyMap{{"TimeLimit", true}}); });
    EXPECT_TRUE(waitFor(player, [&](Driver&) { return errorLines(player, "4203, ") == 1; }));
    // The refusal has already reached the player; these frames give a wrongly accepted change time
    // to show on the master's toggle, which would otherwise be read too early.
    master.call([](Driver& d) { d.frames(20); });
    EXPECT_FALSE(master.call([](Driver& d) { return d.toggleOn("RoomCanvas/Header/TimeLimit"); }));
}

// Blanks typed around a name, half- or full-width, are not part of it: the room is found by
// the name its players see; a name of blanks alone is an empty name.
TEST_F(CreateRoomTest, RoomNamesAreTrimmedWhenCreatedAndJoined) {
    auto& master = addDevice({.seed = 1});
    auto& guest = addDevice({.seed = 2});
    ASSERT_TRUE(waitConnected(master));
    // Half-width, full-width and half-width blanks trim to nothing, so the notice is the one for
    // an empty name.
    confirmCreate(master, {.name = " \u3000 "});
    EXPECT_TRUE(waitLabel(master, "CreatRoomCanvas/WarningCanvas/WarningText", "房间名字不能为空"));
    master.call([](Driver& d) {
        d.tap("CreatRoomCanvas/WarningCanvas/CloseButton");
        d.tap("CreatRoomCanvas/CloseButton");
    });
    // The master types a full-width blank in front and a half-width one behind, while the guest
    // below adds only a trailing one. Both must come down to 周末派对 for the guest to find the room.
    createRoom(master, {.name = "\u3000周末派对 "});
    EXPECT_EQ(onMain(master, [](MainControl& m) { return m.client->currentRoom()->name; }), "周末派对");
    EXPECT_EQ(label(master, "RoomCanvas/Header/roomName"), "周末派对");
    joinRoomByName(guest, "周末派对 ");
    // Counted on the master's device: 2 members there mean that the guest entered this very room.
    EXPECT_TRUE(waitFor(master, [](Driver&) { return memberCountHere() == 2; }));
}

}  // namespace
}  // namespace qa::testing
