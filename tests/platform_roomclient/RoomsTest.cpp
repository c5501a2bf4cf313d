/*
 * Drives several room clients against the in-process server and checks both the code an operation
 * ends with and what the client's mirror of the room holds afterwards. run() waits only for the
 * caller's own operation, so where a change has to reach a mirror or a handler, the tests pump
 * until it shows. ASSERT is used for steps that later lines build on, such as a room pointer that
 * is about to be read.
 */
#include "RoomFixture.h"

namespace qa::test {
namespace {

using RoomClientRooms = RoomFixture;

// Collects the keys in iteration order, so that a wrong order fails with a readable list of names.
std::vector<std::string> keysOf(const PropertyMap& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
}

TEST_F(RoomClientRooms, CreationFillsTheMirrorInTheGivenOrder) {
    RoomClient& master = client("4711");
    ASSERT_EQ(run(master.connect()), 0);
    EXPECT_EQ(master.currentRoom(), nullptr);

    RoomOptions options;
    options.maxPlayers = 6;
    options.visible = false;
    options.emptyRoomTtl = std::chrono::seconds(50);
    options.playerTtl = std::chrono::seconds(120);
    // The keys are deliberately not in alphabetical order and mix texts, integers and booleans, so
    // both sorting and a changed kind would be noticed.
    options.customRoomProperties = {
        {"Name", "abc"},       {"Size", 6}, {"PersonalBank", true}, {"Master", "4711"}, {"NowQuestionIndexInseve", ""},
        {"IsAnswering", false}};
    options.lobbyKeys = {"Size", "PersonalBank"};
    options.fixedMaster = true;
    ASSERT_EQ(run(master.createRoom("abc", options)), 0);

    const Room* room = master.currentRoom();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->name, "abc");
    EXPECT_EQ(keysOf(room->properties), (std::vector<std::string>{"Name", "Size", "PersonalBank", "Master",
                                                                  "NowQuestionIndexInseve", "IsAnswering"}));
    EXPECT_EQ(room->properties, options.customRoomProperties);
    EXPECT_TRUE(room->open);
    EXPECT_FALSE(room->visible);
    ASSERT_EQ(room->players.size(), 1u);
    EXPECT_EQ(room->players[0].userId, "4711");
    // Actor ids are only compared with each other, so the test does not depend on which numbers
    // are given out.
    EXPECT_EQ(room->players[0].actorId, room->ownActorId);
    EXPECT_EQ(room->masterActorId, room->ownActorId);
    EXPECT_TRUE(room->ownPlayerIsMaster());

    RoomClient& guest = client("815");
    ASSERT_EQ(run(guest.connect()), 0);
    ASSERT_EQ(run(guest.joinRoom("abc")), 0);
    const Room* seen = guest.currentRoom();
    ASSERT_NE(seen, nullptr);
    // The guest took no part in the creation, so equal properties here show that order and kinds
    // also survive the way through the server.
    EXPECT_EQ(seen->properties, options.customRoomProperties);
    ASSERT_EQ(seen->players.size(), 2u);
    // Players are listed in the order they came in: the creator first, then the guest, whose own
    // actor id must be the second one.
    EXPECT_EQ(seen->players[0].userId, "4711");
    EXPECT_EQ(seen->players[1].userId, "815");
    EXPECT_EQ(seen->ownActorId, seen->players[1].actorId);
    EXPECT_EQ(seen->masterActorId, seen->players[0].actorId);
    EXPECT_FALSE(seen->ownPlayerIsMaster());
}

TEST_F(RoomClientRooms, RefusalsReachTheAwaitableWithTheServersCodes) {
    RoomClient& master = client("1");
    RoomClient& guest = client("2");
    RoomClient& late = client("3");
    for (RoomClient* c : {&master, &guest, &late}) ASSERT_EQ(run(c->connect()), 0);
    RoomOptions two;
    // Two places are enough for master and guest, which leaves the third client to find the room
    // full.
    two.maxPlayers = 2;
    ASSERT_EQ(run(master.createRoom("abc", two)), 0);

    // The guest is in no room during these three: 4311 answers a name already in use, 4301 a name
    // without a room, and 4201 leaving while in none. None of the refusals may stop the join that
    // follows.
    EXPECT_EQ(run(guest.createRoom("abc", {})), 4311);
    EXPECT_EQ(run(guest.joinRoom("nope")), 4301);
    EXPECT_EQ(run(guest.leaveRoom()), 4201);
    ASSERT_EQ(run(guest.joinRoom("abc")), 0);
    // Master and guest now fill both places. The guest gets 4202 because it is already in a room,
    // the third client 4302 because the room is full.
    EXPECT_EQ(run(guest.joinRoom("abc")), 4202);
    EXPECT_EQ(run(late.joinRoom("abc")), 4302);

    // This frees a place, so the refusals of the third client further down come from the closed or
    // hidden state and not from the player limit.
    ASSERT_EQ(run(guest.leaveRoom()), 0);
    EXPECT_EQ(guest.currentRoom(), nullptr);
    EXPECT_EQ(run(guest.leaveRoom()), 4201);

    ASSERT_EQ(run(master.setRoomOpen(false)), 0);
    // The operation may complete before the master's own mirror has changed, so the test waits for
    // the mirror.
    ASSERT_TRUE(pump([&] { return !master.currentRoom()->open; }));
    // A closed room answers 4314 when asked for by name, while a random join passes over it and
    // reports 4301, as if there were no room.
    EXPECT_EQ(run(late.joinRoom("abc")), 4314);
    EXPECT_EQ(run(late.joinRandomRoom({})), 4301);
    ASSERT_EQ(run(master.setRoomOpen(true)), 0);
    ASSERT_EQ(run(master.setRoomVisible(false)), 0);
    ASSERT_TRUE(pump([&] { return master.currentRoom()->open && !master.currentRoom()->visible; }));
    // A hidden room is passed over by a random join too, but can still be entered by its name.
    EXPECT_EQ(run(late.joinRandomRoom({})), 4301);
    EXPECT_EQ(run(late.joinRoom("abc")), 0);

    // The guest left earlier, so its write gets 4201. The master is in the room and is refused for
    // the content instead: 4002 for an empty change, 4005 for a text of 5000 characters.
    EXPECT_EQ(run(guest.setRoomProperties({{"Open", false}})), 4201);
    EXPECT_EQ(run(master.setRoomProperties({})), 4002);
    EXPECT_EQ(run(master.setRoomProperties({{"Answer", std::string(5000, 'x')}})), 4005);
    // Not UTF-8: refused before it is sent, and the connection stays usable.
    EXPECT_EQ(run(master.setPlayerProperties({{"name", "\xff\xfe"}})), client_error::badRequest);
    // A name outside ASCII is accepted, so the refusal above is about malformed bytes and not
    // about the alphabet.
    EXPECT_EQ(run(master.setPlayerProperties({{"name", "李"}})), 0);
}

TEST_F(RoomClientRooms, RandomEntryMatchesLobbyKeysByKindAndValue) {
    RoomOptions options;
    // EntryWay is a property of the room but is left out of the lobby keys, which the third miss
    // below relies on.
    options.customRoomProperties = {{"Size", 2}, {"PersonalBank", true}, {"isCoupleRoom", true}, {"EntryWay", true}};
    options.lobbyKeys = {"Size", "PersonalBank", "isCoupleRoom"};

    // Created first, so it would be the one joined if visibility were ignored.
    RoomOptions hidden = options;
    hidden.visible = false;
    RoomClient& first = client("1");
    ASSERT_EQ(run(first.connect()), 0);
    ASSERT_EQ(run(first.createRoom("hidden", hidden)), 0);
    RoomClient& second = client("2");
    ASSERT_EQ(run(second.connect()), 0);
    ASSERT_EQ(run(second.createRoom("couple", options)), 0);

    RoomClient& seeker = client("3");
    ASSERT_EQ(run(seeker.connect()), 0);
    // Each row has a single reason to miss. The second and third give the right isCoupleRoom, so
    // only the kind of PersonalBank or the use of EntryWay can be the cause.
    const struct {
        int line;
        PropertyMap match;
        const char* why;
    } misses[] = {
        {__LINE__, {{"isCoupleRoom", false}}, "another value"},
        {__LINE__, {{"isCoupleRoom", true}, {"PersonalBank", 1}}, "an integer is not a boolean"},
        {__LINE__, {{"isCoupleRoom", true}, {"EntryWay", true}}, "not a lobby key"},
    };
    for (const auto& miss : misses) {
        SCOPED_TRACE(::testing::Message() << "line " << miss.line << ": " << miss.why);
        EXPECT_EQ(run(seeker.joinRandomRoom(miss.match)), 4301);
        EXPECT_EQ(seeker.currentRoom(), nullptr);
    }
    // Both rooms have these values, so only visibility decides that the seeker ends up in the
    // second one.
    ASSERT_EQ(run(seeker.joinRandomRoom({{"isCoupleRoom", true}, {"PersonalBank", true}})), 0);
    ASSERT_NE(seeker.currentRoom(), nullptr);
    EXPECT_EQ(seeker.currentRoom()->name, "couple");
}

TEST_F(RoomClientRooms, AWatcherMirrorsTheRoomAndTheMasterSeesAndDismissesIt) {
    RoomClient& master = client("1");
    RoomClient& screen = client("tv");
    for (RoomClient* c : {&master, &screen}) ASSERT_EQ(run(c->connect()), 0);
    RoomOptions options;
    options.customRoomProperties = {{"Name", "abc"}};
    ASSERT_EQ(run(master.createRoom("abc", options)), 0);
    int changes = 0;
    // A subscription ends with its handle, so both handles are kept in locals until the end of the
    // test.
    Subscription seen = master.onWatchersChanged([&] { ++changes; });
    std::vector<int> removals;
    Subscription gone = screen.onRemoved([&](int code, const std::string&) { removals.push_back(code); });

    ASSERT_EQ(run(screen.watchRoom("abc")), 0);
    const Room* watched = screen.currentRoom();
    ASSERT_NE(watched, nullptr);
    EXPECT_TRUE(watched->watching());
    EXPECT_EQ(watched->properties, options.customRoomProperties);
    // The watcher is not counted among the players; the one entry is the master.
    ASSERT_EQ(watched->players.size(), 1u);
    ASSERT_TRUE(pump([&] { return changes == 1; }));
    ASSERT_EQ(master.currentRoom()->watchers.size(), 1u);
    EXPECT_EQ(master.currentRoom()->watchers[0].userId, "tv");
    EXPECT_FALSE(master.currentRoom()->watching());

    // The screen's mirror follows the room; its writes are refused.
    ASSERT_EQ(run(master.setRoomProperties({{"RevealIndex", 2}})), 0);
    // An absent integer reads as 0, so waiting for 2 cannot be satisfied before the property has
    // arrived.
    ASSERT_TRUE(pump([&] { return screen.currentRoom()->properties.getInt("RevealIndex") == 2; }));
    // 4205 refuses a watcher's writes, for properties as well as for events.
    EXPECT_EQ(run(screen.setRoomProperties({{"RevealIndex", 0}})), 4205);
    EXPECT_EQ(run(screen.sendEvent(3, {}, ReceiverGroup::All)), 4205);

    ASSERT_EQ(run(master.dismissWatcher(master.currentRoom()->watchers[0].id)), 0);
    // The dismissal shows on two connections, as a second change for the master and a removal for
    // the screen, in no fixed order, so both are awaited together.
    ASSERT_TRUE(pump([&] { return changes == 2 && !removals.empty(); }));
    EXPECT_TRUE(master.currentRoom()->watchers.empty());
    // Comparing the whole list also checks that the removal was reported once and not repeated.
    EXPECT_EQ(removals, std::vector<int>{4207});
    EXPECT_EQ(screen.currentRoom(), nullptr);
}

}  // namespace
}  // namespace qa::test
