// Creating, joining by name and at random, leaving; actor ids, order and the master role.

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

// Keeps the order of the room's players array, so comparing the result checks the order of the
// players as well as who is there.
std::vector<int> actors(const Json& room) {
    std::vector<int> out;
    for (const auto& p : room["players"]) {
        out.push_back(p["actor"].get<int>());
    }
    return out;
}

// The rooms are set up so that each refusal has a single cause: "full" has both of its two seats
// taken, and "shut" has space but was created with open false. Every request in the table is
// refused, so the guest stays without a room and no case changes the ground for the next.
TEST(Rooms, JoinRefusalsCarryTheGameCodes) {
    RoomServer rs;
    Player owner = rs.connect("1");
    owner->ok("create", {{"name", "full"}, {"options", {{"maxPlayers", 2}}}});
    Player second = rs.connect("2");
    second->ok("join", {{"name", "full"}});
    Player shut = rs.connect("3");
    shut->ok("create", {{"name", "shut"}, {"options", {{"open", false}}}});

    struct Case {
        int line;
        const char* op;
        Json fields;
        int code;
    };
    const Case cases[] = {
        {__LINE__, "join", {{"name", "nowhere"}}, 4301},
        {__LINE__, "join", {{"name", "FULL"}}, 4301},  // names are exact
        {__LINE__, "join", {{"name", "full"}}, 4302},
        {__LINE__, "join", {{"name", "shut"}}, 4314},
        {__LINE__, "create", {{"name", "full"}}, 4311},
        {__LINE__, "joinRandom", {{"match", {{"nothing", true}}}}, 4301},
        {__LINE__, "leave", Json::object(), 4201},
        {__LINE__, "rejoin", Json::object(), 4204},
    };
    Player guest = rs.connect("9");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        EXPECT_EQ(guest->code(c.op, c.fields), c.code);
    }
    // Once in a room, no second one.
    guest->ok("create", {{"name", "mine"}});
    EXPECT_EQ(guest->code("create", {{"name", "other"}}), 4202);
    EXPECT_EQ(guest->code("joinRandom"), 4202);
    // This player still sits in the room he created at the start. Room "mine" exists, so the
    // answer shows that being in a room already is what refuses him.
    EXPECT_EQ(shut->code("join", {{"name", "mine"}}), 4202);
}

// Ids come from a count that goes only upwards. Players a, b and c get 1, 2 and 3; when b leaves
// and joins again he becomes 4, although 2 is free, and he stands last in the list.
TEST(Rooms, ActorIdsCountFromOneInJoiningOrderAndAreNeverReused) {
    RoomServer rs;
    Player a = rs.connect("a");
    Json created = a->ok("create", {{"name", "r"}, {"options", gameOptions()}})["room"];
    EXPECT_EQ(created["you"], 1);
    EXPECT_EQ(created["master"], 1);
    EXPECT_EQ(created["props"], gameOptions()["props"]);
    Player b = rs.connect("b");
    Player c = rs.connect("c");
    EXPECT_EQ(b->ok("join", {{"name", "r"}})["room"]["you"], 2);
    EXPECT_EQ(c->ok("join", {{"name", "r"}})["room"]["you"], 3);
    // push() hands out the oldest match first, so this one is b's arrival and the next call gives
    // c's.
    Json joined = a->push("playerJoined")["player"];
    EXPECT_EQ(joined, (Json{{"actor", 2}, {"userId", "b"}, {"active", true}, {"props", Json::object()}}));
    EXPECT_EQ(a->push("playerJoined")["player"]["actor"], 3);

    // Clears c's arrival from b's queue. Left there, it would turn up in the last check, which
    // expects b to have heard nothing.
    b->drain();
    b->ok("leave");
    EXPECT_EQ(a->push("playerLeft")["actor"], 2);
    EXPECT_EQ(c->push("playerLeft")["actor"], 2);
    Json back = b->ok("join", {{"name", "r"}})["room"];
    EXPECT_EQ(back["you"], 4);
    EXPECT_EQ(actors(back), (std::vector<int>{1, 3, 4}));
    // The joiner hears nothing about his own arrival.
    EXPECT_EQ(kinds(b->drain()), std::vector<std::string>{});
}

// The rooms differ in one or two traits each, so every wish has a single right answer. For
// isCoupleRoom false with PersonalBank false, "couple" fails on the first key, "group" on the
// second, and "nobank" is left.
TEST(Rooms, JoinRandomMatchesLobbyKeysOnVisibleOpenRoomsWithSpace) {
    RoomServer rs;
    auto room = [](int size, bool personal, bool visible, bool open) {
        Json o = gameOptions(size);
        // Only the bank, visible and open are set here; the other properties, isCoupleRoom and
        // Size among them, come from gameOptions for the given size.
        o["props"]["PersonalBank"] = personal;
        o["visible"] = visible;
        o["open"] = open;
        return o;
    };
    // Created in this order; the earliest fitting room wins.
    std::vector<Player> owners;
    const std::pair<const char*, Json> rooms[] = {
        {"hidden", room(4, true, false, true)}, {"closed", room(4, true, true, false)},
        {"couple", room(2, false, true, true)}, {"group", room(4, true, true, true)},
        {"nobank", room(5, false, true, true)},
    };
    // The owners stay in the vector until the test ends, so their clients outlive the table and
    // each room keeps its first player.
    for (const auto& [name, options] : rooms) {
        owners.push_back(rs.connect(std::string("owner-") + name));
        owners.back()->ok("create", {{"name", name}, {"options", options}});
    }

    struct Case {
        int line;
        const char* reason;
        // Every pair in here has to match, in value and in JSON kind: the number 1 does not match
        // a property that is true.
        Json match;
        const char* room;  // nullptr: 4301
    };
    const Case cases[] = {
        {__LINE__, "no wish: the earliest visible open room", Json::object(), "couple"},
        {__LINE__, "couple room", {{"isCoupleRoom", true}}, "couple"},
        {__LINE__, "group room with the personal bank", {{"isCoupleRoom", false}, {"PersonalBank", true}}, "group"},
        {__LINE__, "group room without it", {{"isCoupleRoom", false}, {"PersonalBank", false}}, "nobank"},
        {__LINE__, "a lobby key no room has set that way", {{"CoupleBank", true}}, nullptr},
        {__LINE__, "same value, other kind", {{"isCoupleRoom", 1}}, nullptr},
        {__LINE__, "a room property that is not a lobby key", {{"Name", "room"}}, nullptr},
        {__LINE__,
         "size 4: the hidden and the closed room are passed over",
         {{"Size", 4}, {"CoupleBank", false}},
         "group"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.reason);
        Player p = rs.connect("seeker" + std::to_string(n++));
        // Uses call() because ok() and code() each record a failure for the outcome they don't
        // expect, and here the row decides which outcome is right.
        Json reply = p->call("joinRandom", {{"match", c.match}});
        if (c.room == nullptr) {
            EXPECT_EQ(reply["code"], 4301);
        } else {
            EXPECT_EQ(reply["room"]["name"], c.room) << reply.dump();
            // Gives the seat back. The couple room, made for size 2, is the answer to two rows,
            // and the second seeker needs the same free seat as the first.
            p->ok("leave");
        }
    }
}

// One room goes through hidden, closed and full in turn. At each step the random join and the join
// by name are compared, since they answer differently to the same state.
TEST(Rooms, FullRoomsAndFlagChangesAreSeenByRandomAndNameJoins) {
    RoomServer rs;
    Player a = rs.connect("a");
    a->ok("create", {{"name", "r"}, {"options", {{"maxPlayers", 2}}}});
    Player b = rs.connect("b");
    Player c = rs.connect("c");

    a->ok("setVisible", {{"value", false}});
    // The player who made the change is told as well. The whole message is compared, so it must
    // carry both flags even though only one of them changed.
    EXPECT_EQ(a->push("roomFlagsChanged"), (Json{{"push", "roomFlagsChanged"}, {"open", true}, {"visible", false}}));
    EXPECT_EQ(b->code("joinRandom"), 4301);
    b->ok("join", {{"name", "r"}});  // hidden rooms can still be joined by name
    b->ok("leave");

    a->ok("setVisible", {{"value", true}});
    a->ok("setOpen", {{"value", false}});
    // For a closed room the random join reports that nothing matched (4301), while the join by
    // name says that the room is closed (4314).
    EXPECT_EQ(b->code("joinRandom"), 4301);
    EXPECT_EQ(b->code("join", {{"name", "r"}}), 4314);

    a->ok("setOpen", {{"value", true}});
    b->ok("joinRandom");
    EXPECT_EQ(b->drain().size(), 0u);  // b was not in the room when the flags changed
    // Players a and b now fill both seats. The random join passes over the full room and finds
    // nothing, while the join by name tells c that it is full.
    EXPECT_EQ(c->code("joinRandom"), 4301);
    EXPECT_EQ(c->code("join", {{"name", "r"}}), 4302);
}

// Of three seats the owner and the stranger take two. The third counts as taken for everybody but
// "friend", so "late" is refused with only two players inside.
TEST(Rooms, ExpectedUsersKeepTheirSeats) {
    RoomServer rs;
    Player a = rs.connect("a");
    a->ok("create", {{"name", "r"}, {"options", {{"maxPlayers", 3}, {"expectedUsers", {"friend"}}}}});
    Player stranger = rs.connect("stranger");
    stranger->ok("join", {{"name", "r"}});
    Player late = rs.connect("late");
    EXPECT_EQ(late->code("join", {{"name", "r"}}), 4302);  // the last seat is kept
    Player invited = rs.connect("friend");
    invited->ok("join", {{"name", "r"}});
}

// Player a is the master (actor 1), b is 2 and d is 3. Each row lets a go in one way, and b's
// pushes show whether the role moved at once or only when a's place ran out.
TEST(Rooms, MasterRoleMovesOnlyWhenItsHolderIsGoneForGood) {
    struct Case {
        int line;
        bool fixedMaster;
        bool drop;  // else leave
        bool movesAtOnce;
    };
    const Case cases[] = {
        {__LINE__, true, true, false},  // fixed master keeps the role while his place is held
        {__LINE__, false, true, true},  // otherwise an active player takes over at once
        {__LINE__, true, false, true},  // leaving for good always hands it on
        {__LINE__, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        RoomServer rs;
        Player a = rs.connect("a");
        // The place is held for 120 seconds, which is what lets a dropped master keep his role in
        // the first row. The later step of 121 seconds goes just past it.
        a->ok("create", {{"name", "r"}, {"options", {{"fixedMaster", c.fixedMaster}, {"playerTtl", 120}}}});
        Player b = rs.connect("b");
        Player d = rs.connect("d");
        b->ok("join", {{"name", "r"}});
        d->ok("join", {{"name", "r"}});
        // Throws away the news of d's arrival, so that the pushes read below come only from a's
        // going.
        b->drain();
        if (c.drop) {
            a->dropConnection();
            // Waits until the server has noticed the lost connection; draining earlier could miss
            // a change of master still to come. It also takes this push out of the queue.
            b->push("playerActivity");
        } else {
            a->ok("leave");
            b->push("playerLeft");
        }
        auto pushes = b->drain();
        bool moved = !pushes.empty() && pushes.back()["push"] == "masterChanged";
        EXPECT_EQ(moved, c.movesAtOnce);
        if (!moved) {
            rs.advance(std::chrono::seconds(121));
            // The order matters: the others hear first that the old master is gone, then who
            // follows him.
            EXPECT_EQ(kinds(b->drain()), (std::vector<std::string>{"playerLeft", "masterChanged"}));
        }
        // The earliest joined remaining player, who may now act as master in a master-only room.
        d->ok("leave");
        // A fresh join returns a room snapshot, which is how d learns the master. It must be b,
        // actor 2, the earliest joined of those left.
        Json again = d->ok("join", {{"name", "r"}})["room"];
        EXPECT_EQ(again["master"], 2);
    }
}

// The same player's request is refused while the single place for a room is taken and accepted
// once it is free, so the refusal leaves him able to try again.
TEST(Rooms, ServerRoomLimitRefusesNewRoomsUntilOneIsGone) {
    Settings s = testSettings();
    s.limits.maxRooms = 1;
    RoomServer rs(s);
    Player a = rs.connect("a");
    Player b = rs.connect("b");
    a->ok("create", {{"name", "one"}});
    EXPECT_EQ(b->code("create", {{"name", "two"}}), 4313);
    a->ok("leave");  // no empty-room TTL: the room goes at once
    b->ok("create", {{"name", "two"}});
}

}  // namespace
}  // namespace qa::roomd::test

namespace qa::roomd::test {
namespace {

// Small limits that four rooms or places overflow. One user with four empty rooms passes his own
// limit of 2; four users with one lost place each stay under that and pass only the address's
// limit of 3.
Settings parkingSettings() {
    Settings s = testSettings();
    s.limits.maxParkedPerUser = 2;
    s.limits.maxParkedPerAddress = 3;
    return s;
}

// One connection creating and leaving room after room: only its newest empty rooms live on.
TEST(Parking, OneUserKeepsOnlyHisNewestEmptyRooms) {
    RoomServer rs(parkingSettings());
    Player owner = rs.connect("owner");
    Json options{{"emptyRoomTtl", 50}};
    for (int i = 0; i < 4; ++i) {
        owner->ok("create", {{"name", "r" + std::to_string(i)}, {"options", options}});
        owner->ok("leave");
    }
    // One second is far below the 50 the rooms may stay empty, so a room missing now went because
    // of the limit and not because its time was up.
    rs.advance(std::chrono::seconds(1));
    Player visitor = rs.connect("visitor");
    for (const char* gone : {"r0", "r1"}) {
        EXPECT_EQ(visitor->code("join", {{"name", gone}}), 4301) << gone;
    }
    visitor->ok("join", {{"name", "r2"}});  // in use again: no longer charged
    visitor->ok("leave");
    visitor->ok("join", {{"name", "r3"}});
}

// Users from one address dropping their connections: only the newest inactive places stay.
TEST(Parking, OneAddressKeepsOnlyItsNewestInactivePlaces) {
    RoomServer rs(parkingSettings());
    Player watcher = rs.connect("watcher");
    watcher->ok("create", {{"name", "r"}, {"options", {{"playerTtl", 120}, {"maxPlayers", 8}}}});
    std::vector<Player> lost;
    for (int i = 0; i < 4; ++i) {
        lost.push_back(rs.connect("u" + std::to_string(i)));
        lost.back()->ok("join", {{"name", "r"}});
        lost.back()->dropConnection();
        // Waiting here before the next user connects fixes the order in which the places become
        // inactive, and so makes u0's the oldest.
        EXPECT_EQ(watcher->push("playerActivity")["active"], false);
    }
    rs.advance(std::chrono::seconds(1));
    EXPECT_EQ(watcher->push("playerLeft")["actor"], 2);  // u0's place ran out at once
    // The identity went together with the place: u0's session token is refused, just as after a
    // place's normal end.
    EXPECT_EQ(rs.open()->code("connect",
                              [&] {
                                  Json fields = RoomServer::connectFields("u0");
                                  fields["token"] = lost[0].token;
                                  return fields;
                              }()),
              4105);
    for (int i = 1; i < 4; ++i) {
        // The other three places are still held: each token resumes its session, and ok() fails
        // the test if rejoin is refused.
        Player back = rs.resume(lost[i]);
        back->ok("rejoin");
    }
    EXPECT_FALSE(watcher->hasPush("playerLeft"));
}

}  // namespace
}  // namespace qa::roomd::test
