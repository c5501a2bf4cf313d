// Watchers: connections that see a room (a shared screen) without a place in it.

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

// A two-place room "r" holding players "r-0" (master) and "r-1", and a watcher "screen"
// with its reply; every push so far read.
struct WatchedRoom {
    RoomServer rs;
    std::vector<Player> players;
    Player screen;
    Json watched;

    explicit WatchedRoom(Settings settings = testSettings()) : rs(std::move(settings)) {
        players.push_back(rs.connect("r-0"));
        Json options = gameOptions(2);
        players[0]->ok("create", {{"name", "r"}, {"options", options}});
        players.push_back(rs.connect("r-1"));
        players[1]->ok("join", {{"name", "r"}});
        players[1]->ok("setPlayerProps", {{"props", {{"name", "Li"}}}});
        screen = rs.connect("screen");
        watched = screen->ok("watch", {{"name", "r"}});
        for (auto& p : players) {
            p->drain();
        }
    }
};

TEST(Watchers, SeeWhatTheRoomSeesWithoutTakingAPlace) {
    WatchedRoom w;
    const Json& room = w.watched["room"];
    EXPECT_EQ(w.watched["watcher"], 1);
    EXPECT_EQ(room["you"], 0);
    EXPECT_EQ(room["maxPlayers"], 2);
    EXPECT_EQ(room["props"], gameOptions(2)["props"]);
    ASSERT_EQ(room["players"].size(), 2u);
    EXPECT_EQ(room["players"][1]["props"], (Json{{"name", "Li"}}));
    EXPECT_EQ(room["watchers"], (Json::array({{{"watcher", 1}, {"userId", "screen"}}})));

    // Members learn of the watcher; what the room hears, the watcher hears.
    Player& master = w.players[0];
    Player& second = w.players[1];
    master.client->ok("setRoomProps", {{"props", {{"TimeLimit", true}}}});
    second.client->ok("setPlayerProps", {{"props", {{"ready", true}}}});
    second.client->ok("event", {{"code", 6}, {"group", 1}, {"data", {{"NowQuestion", "q"}}}});
    second.client->ok("event", {{"code", 8}, {"data", {{"n", 1}}}});
    // Addressed to someone: not the watcher's.
    second.client->ok("event", {{"code", 7}, {"targets", {1}}});
    second.client->ok("event", {{"code", 2}, {"group", 2}});
    EXPECT_EQ(kinds(w.screen->drain()),
              (std::vector<std::string>{"roomPropsChanged", "playerPropsChanged", "event", "event"}));
    // A watcher's arrival goes to everyone but himself: his reply carries the room.
    Player other = w.rs.connect("screen2");
    other->ok("watch", {{"name", "r"}});
    EXPECT_EQ(master.client->push("watcherJoined")["watcher"], (Json{{"watcher", 2}, {"userId", "screen2"}}));
    EXPECT_EQ(w.screen->push("watcherJoined")["watcher"]["watcher"], 2);
    EXPECT_FALSE(other->hasPush("watcherJoined"));

    // The room stays full at two players: the watchers took no place.
    Player third = w.rs.connect("third");
    EXPECT_EQ(third->code("join", {{"name", "r"}}), 4302);
    second.client->ok("leave");
    third->ok("join", {{"name", "r"}});
}

TEST(Watchers, ChangeNothingInTheRoom) {
    WatchedRoom w;
    Player elsewhere = w.rs.connect("x");
    elsewhere->ok("create", {{"name", "elsewhere"}});
    struct Case {
        int line;
        const char* op;
        Json fields;
    };
    const Case cases[] = {
        {__LINE__, "join", {{"name", "r"}}},
        {__LINE__, "join", {{"name", "elsewhere"}}},
        {__LINE__, "joinRandom", Json::object()},
        {__LINE__, "create", {{"name", "mine"}}},
        {__LINE__, "rejoin", Json::object()},
        {__LINE__, "setRoomProps", {{"props", {{"Master", "screen"}}}}},
        {__LINE__, "setPlayerProps", {{"props", {{"name", "TV"}}}}},
        {__LINE__, "setOpen", {{"value", false}}},
        {__LINE__, "setVisible", {{"value", false}}},
        {__LINE__, "event", {{"code", 6}, {"group", 1}, {"data", {{"NowQuestion", "fake"}}}}},
        // A kick is an event addressed to the player.
        {__LINE__, "event", {{"code", 3}, {"targets", {2}}}},
        {__LINE__, "dismissWatcher", {{"watcher", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.op);
        EXPECT_EQ(w.screen->code(c.op, c.fields), 4205);
    }
    EXPECT_EQ(w.screen->code("watch", {{"name", "elsewhere"}}), 4202);
    for (auto& p : w.players) {
        EXPECT_TRUE(p->drain().empty());
    }
    // The room is as it was: two players, the props of creation, the watcher still there.
    Json snapshot = w.rs.connect("late")->ok("watch", {{"name", "r"}})["room"];
    EXPECT_EQ(snapshot["props"], gameOptions(2)["props"]);
    EXPECT_EQ(snapshot["players"].size(), 2u);
    EXPECT_EQ(snapshot["players"][1]["props"], (Json{{"name", "Li"}}));
    EXPECT_TRUE(snapshot["open"]);
    EXPECT_EQ(snapshot["watchers"].size(), 2u);
}

TEST(Watchers, PastTheLimitAreRefused) {
    Settings settings = testSettings();
    settings.limits.maxWatchers = 2;
    WatchedRoom w(settings);
    Player second = w.rs.connect("s2");
    second->ok("watch", {{"name", "r"}});
    Player third = w.rs.connect("s3");
    EXPECT_EQ(third->code("watch", {{"name", "r"}}), 4303);
    EXPECT_EQ(third->code("watch", {{"name", "nowhere"}}), 4301);
    // A player cannot also watch.
    EXPECT_EQ(w.players[0]->code("watch", {{"name", "r"}}), 4202);
    // A watcher that goes frees his spot.
    second->ok("leave");
    EXPECT_EQ(w.players[0]->push("watcherLeft")["watcher"], 2);
    EXPECT_EQ(third->ok("watch", {{"name", "r"}})["watcher"], 3);
    // A closed room is not watched either.
    w.players[0]->ok("setOpen", {{"value", false}});
    EXPECT_EQ(w.rs.connect("s4")->code("watch", {{"name", "r"}}), 4314);
}

TEST(Watchers, TheMasterRemovesOne) {
    WatchedRoom w;
    EXPECT_EQ(w.players[1]->code("dismissWatcher", {{"watcher", 1}}), 4203);
    EXPECT_EQ(w.players[0]->code("dismissWatcher", {{"watcher", 7}}), 4206);
    w.players[0]->ok("dismissWatcher", {{"watcher", 1}});
    Json removed = w.screen->push("removed");
    EXPECT_EQ(removed["code"], 4207);
    for (auto& p : w.players) {
        EXPECT_EQ(p->push("watcherLeft")["watcher"], 1);
    }
    // Gone: he hears nothing more, and the room lists no watcher.
    w.players[0]->ok("setRoomProps", {{"props", {{"TimeLimit", true}}}});
    w.players[1]->ok("event", {{"code", 6}, {"group", 1}});
    EXPECT_EQ(kinds(w.screen->drain()), std::vector<std::string>{});
    EXPECT_EQ(w.players[0]->code("dismissWatcher", {{"watcher", 1}}), 4206);
    EXPECT_EQ(w.rs.connect("late")->ok("watch", {{"name", "r"}})["room"]["watchers"].size(), 1u);
    // He may come back, as a new watcher.
    EXPECT_EQ(w.screen->ok("watch", {{"name", "r"}})["watcher"], 3);
}

TEST(Watchers, GoWithTheirConnectionAndWithTheRoom) {
    WatchedRoom w;
    w.screen->dropConnection();
    EXPECT_EQ(w.players[0]->push("watcherLeft")["watcher"], 1);
    // The user id is free again once the watcher's connection is gone.
    Player again = w.rs.connect("screen");
    again->ok("watch", {{"name", "r"}});
    for (auto& p : w.players) {
        p->ok("leave");
    }
    EXPECT_EQ(again->push("playerLeft")["actor"], 1);
    // The room lives on empty for its TTL; its watcher still sees it.
    EXPECT_FALSE(again->hasPush("removed"));
    w.rs.advance(std::chrono::seconds(51));
    EXPECT_EQ(again->push("removed")["code"], 4301);
    EXPECT_EQ(again->code("setRoomProps", {{"props", {{"a", 1}}}}), 4201);
    again->ok("create", {{"name", "r2"}});
}

}  // namespace
}  // namespace qa::roomd::test
