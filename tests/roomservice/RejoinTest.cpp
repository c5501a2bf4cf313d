// Lost connections: places held for the player TTL, rejoining with the session token,
// removal after the TTL, empty rooms living out their TTL, and stale connections.

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

using std::chrono::seconds;

struct GameRoom : testing::Test {
    void SetUp() override {
        master->ok("create", {{"name", "r"}, {"options", gameOptions()}});
        guest->ok("join", {{"name", "r"}});
        guest->ok("setPlayerProps", {{"props", {{"name", "Li"}, {"ready", true}}}});
        master->drain();
    }
    RoomServer rs;
    Player master = rs.connect("m");
    Player guest = rs.connect("g");
};

TEST_F(GameRoom, DroppedPlayerTurnsInactiveAndGetsHisPlaceBackWithinTheTtl) {
    guest->dropConnection();
    EXPECT_EQ(master->push("playerActivity"), (Json{{"push", "playerActivity"}, {"actor", 2}, {"active", false}}));
    rs.advance(seconds(119));
    EXPECT_EQ(master->drain().size(), 0u);

    // The user id alone opens nothing while the place is held.
    auto impostor = rs.open();
    EXPECT_EQ(impostor->code("connect", RoomServer::connectFields("g")), 4102);

    Player back = rs.resume(guest);
    Json room = back->ok("rejoin")["room"];
    EXPECT_EQ(room["you"], 2);
    EXPECT_EQ(room["players"][1],
              (Json{{"actor", 2}, {"userId", "g"}, {"active", true}, {"props", {{"name", "Li"}, {"ready", true}}}}));
    EXPECT_EQ(master->push("playerActivity")["active"], true);
    master->ok("event", {{"code", 7}, {"targets", {2}}});
    EXPECT_EQ(back->push("event")["sender"], 1);
}

TEST_F(GameRoom, PlaceIsGivenUpWhenTheTtlRunsOut) {
    guest->dropConnection();
    master->push("playerActivity");
    rs.advance(seconds(121));
    EXPECT_EQ(master->drain(), std::vector<Json>{(Json{{"push", "playerLeft"}, {"actor", 2}})});
    // The identity went with the place: its token is dead, its user id free again.
    auto late = rs.open();
    Json fields = RoomServer::connectFields("g");
    fields["token"] = guest.token;
    EXPECT_EQ(late->code("connect", fields), 4105);
    late->ok("connect", RoomServer::connectFields("g"));
    EXPECT_EQ(late->code("rejoin"), 4204);
}

TEST_F(GameRoom, ResumedButNotRejoinedPlayerIsToldWhenHisPlaceExpires) {
    guest->dropConnection();
    Player back = rs.resume(guest);
    rs.advance(seconds(121));
    EXPECT_EQ(back->push("removed")["code"], 4204);
    EXPECT_EQ(back->code("rejoin"), 4204);
    back->ok("join", {{"name", "r"}});
}

TEST_F(GameRoom, NewerConnectionReplacesAHalfOpenOneAndItsLateCleanUpHarmsNobody) {
    // The guest's phone came back on a new connection before the old one was noticed dead.
    Player fresh = rs.resume(guest);
    EXPECT_EQ(master->push("playerActivity")["active"], false);
    fresh->ok("rejoin");
    EXPECT_EQ(master->push("playerActivity")["active"], true);

    // Only now does the old connection finish: it reads the server's close and answers it,
    // and the server cleans it up.
    Closed closed = guest->waitClosed();
    EXPECT_TRUE(closed.closeFrame);
    EXPECT_EQ(closed.code, 4100);
    EXPECT_EQ(closed.reason, "replaced by a newer connection");
    rs.waitForConnections(2);  // the old connection has been cleaned up

    EXPECT_EQ(master->drain().size(), 0u);
    rs.advance(seconds(500));
    EXPECT_EQ(master->drain().size(), 0u);
    master->ok("event", {{"code", 7}, {"targets", {2}}});
    EXPECT_EQ(fresh->push("event")["sender"], 1);
    fresh->ok("setPlayerProps", {{"props", {{"ready", false}}}});
}

TEST_F(GameRoom, LeavingIsForGoodAndRejoinIsOnlyForHeldPlaces) {
    EXPECT_EQ(guest->code("rejoin"), 4202);  // his place is active already
    guest->ok("leave");
    EXPECT_EQ(master->push("playerLeft")["actor"], 2);
    EXPECT_EQ(guest->code("rejoin"), 4204);
}

TEST(EmptyRoom, LivesOutItsTtlWithItsNameTakenThenDisappears) {
    RoomServer rs;
    Player a = rs.connect("a");
    a->ok("create", {{"name", "r"}, {"options", gameOptions()}});
    a->ok("leave");
    rs.advance(seconds(49));
    Player b = rs.connect("b");
    EXPECT_EQ(b->code("create", {{"name", "r"}}), 4311);
    rs.advance(seconds(2));
    EXPECT_EQ(b->code("join", {{"name", "r"}}), 4301);
    b->ok("create", {{"name", "r"}});
}

TEST(EmptyRoom, CanBeJoinedWhileItLivesOnAndKeepsItsProperties) {
    RoomServer rs;
    Player a = rs.connect("a");
    a->ok("create", {{"name", "r"}, {"options", gameOptions()}});
    a->ok("setRoomProps", {{"props", {{"TimeLimit", true}}}});
    a->ok("leave");
    rs.advance(seconds(30));
    Player b = rs.connect("b");
    Json room = b->ok("joinRandom", {{"match", {{"isCoupleRoom", false}}}})["room"];
    EXPECT_EQ(room["props"]["TimeLimit"], true);
    EXPECT_EQ(room["master"], 2);
    rs.advance(seconds(30));  // no longer empty: the old deadline is void
    a->ok("join", {{"name", "r"}});
}

TEST(EmptyRoom, WaitsForItsInactivePlayersFirst) {
    RoomServer rs;
    Player a = rs.connect("a");
    a->ok("create", {{"name", "r"}, {"options", gameOptions()}});
    a->dropConnection();
    rs.waitForConnections(0);  // the place is held from now on
    rs.advance(seconds(100));
    Player b = rs.connect("b");
    EXPECT_EQ(b->code("create", {{"name", "r"}}), 4311);
    rs.advance(seconds(21));  // a's place is gone; the room now lives its 50 s
    EXPECT_EQ(b->code("create", {{"name", "r"}}), 4311);
    rs.advance(seconds(51));
    b->ok("create", {{"name", "r"}});
}

TEST(NoPlayerTtl, LostConnectionLeavesAtOnce) {
    RoomServer rs;
    Player a = rs.connect("a");
    Player b = rs.connect("b");
    a->ok("create", {{"name", "r"}});
    b->ok("join", {{"name", "r"}});
    b->dropConnection();
    EXPECT_EQ(a->push("playerLeft")["actor"], 2);
}

}  // namespace
}  // namespace qa::roomd::test
