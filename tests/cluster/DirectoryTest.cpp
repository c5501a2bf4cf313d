// Three nodes, one directory: names and user ids are unique across the nodes, a room is
// joined through any node by following the move its node answers with, random entry picks
// the earliest-created match on any node, and a lost player rejoins through any node.

#include <future>
#include <thread>

#include "tests/cluster/Cluster.h"

namespace qa::cluster::test {
namespace {

struct ThreeNodes : testing::Test {
    Cluster cluster;
};

TEST_F(ThreeNodes, JoinByNameThroughAnotherNodeMovesThereAndTheTicketServesOnce) {
    Player master = cluster.connect(0, "m");
    master->ok("create", {{"name", "r"}, {"options", gameOptions(6)}});

    Player guest = cluster.connect(1, "g");
    Json moved = guest->call("join", {{"name", "r"}});
    EXPECT_EQ(moved["ok"], false);
    EXPECT_EQ(moved["code"], 4320);
    EXPECT_EQ(moved["move"]["address"], cluster.address(0));
    EXPECT_EQ(moved["move"]["room"], "r");
    EXPECT_EQ(moved["move"]["ticket"].get<std::string>().size(), 32u);

    master->ok("ping");  // node 0 has written what the create told the directory
    std::uint64_t callsBefore = directoryCalls(*cluster.nodes[0]);
    Player there = cluster.follow(guest, moved);
    // Redeeming the ticket makes him node 0's: one call, no claim of the user id after it.
    EXPECT_EQ(directoryCalls(*cluster.nodes[0]) - callsBefore, 1u);
    Json room = there->ok("join", {{"name", "r"}})["room"];
    EXPECT_EQ(room["you"], 2);
    EXPECT_EQ(master->push("playerJoined")["player"]["userId"], "g");
    master->ok("event", {{"code", 6}, {"group", 0}});
    EXPECT_EQ(there->push("event")["sender"], 1);

    // Spent: the same ticket opens nothing, on that node or any other.
    Json again = connectFields("g");
    again["token"] = guest.token;
    again["ticket"] = moved["move"]["ticket"];
    auto replay = std::make_unique<TestClient>(cluster.ports[0]);
    EXPECT_EQ(replay->code("connect", again), 4105);
}

TEST_F(ThreeNodes, TicketIsOnlyForItsUserItsTokenAndItsNode) {
    Player master = cluster.connect(0, "m");
    master->ok("create", {{"name", "r"}, {"options", gameOptions(6)}});
    struct Case {
        const char* what;
        std::size_t node;
        std::string userId;
        bool rightToken;
    };
    for (const Case& c : {Case{"another user", 0, "x", true}, Case{"another token", 0, "g", false},
                          Case{"another node", 2, "g", true}}) {
        Player guest = cluster.connect(1, "g");
        Json moved = guest->call("join", {{"name", "r"}});
        guest.client.reset();
        Json fields = connectFields(c.userId);
        fields["token"] = c.rightToken ? guest.token : std::string(32, '0');
        fields["ticket"] = moved["move"]["ticket"];
        auto client = std::make_unique<TestClient>(cluster.ports[c.node]);
        EXPECT_EQ(client->code("connect", fields), 4105) << c.what;
        // Spent by the failed try: even the right user cannot use it now.
        fields = connectFields("g");
        fields["token"] = guest.token;
        fields["ticket"] = moved["move"]["ticket"];
        auto late = std::make_unique<TestClient>(cluster.ports[0]);
        EXPECT_EQ(late->code("connect", fields), 4105) << c.what;
    }
}

// X is moved from node 1 towards node 0, leaves node 1 and connects afresh at node 2; the
// ticket he kept must not put him on node 0 as well.
TEST_F(ThreeNodes, ATicketRedeemedAfterAFreshConnectElsewhereFindsTheUserTaken) {
    Player master = cluster.connect(0, "m");
    master->ok("create", {{"name", "r"}, {"options", gameOptions(6)}});
    Player x = cluster.connect(1, "x");
    Json moved = x->call("join", {{"name", "r"}});
    ASSERT_EQ(moved["code"], 4320);
    x.client.reset();
    Player again;
    for (int tries = 0; tries < 100 && !again.client; ++tries) {  // node 1 lets him go once it sees him leave
        auto client = std::make_unique<TestClient>(cluster.ports[2]);
        Json reply = client->call("connect", connectFields("x"));
        if (reply["ok"] == true)
            again = Player{std::move(client), "x", reply["token"]};
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(again.client) << "x could not connect afresh at node 2";
    Json fields = connectFields("x");
    fields["token"] = x.token;
    fields["ticket"] = moved["move"]["ticket"];
    auto late = std::make_unique<TestClient>(cluster.ports[0]);
    EXPECT_EQ(late->code("connect", fields), 4102);
    again->ok("ping");
}

// However often players ask to be moved, Redis holds one ticket per user id.
TEST_F(ThreeNodes, RepeatedMovesLeaveOneTicketPerUser) {
    Player master = cluster.connect(0, "m");
    master->ok("create", {{"name", "r"}, {"options", gameOptions(6)}});
    std::vector<Player> askers;
    for (int i = 0; i < 5; ++i) askers.push_back(cluster.connect(1, "a" + std::to_string(i)));
    for (int round = 0; round < 40; ++round) {
        for (auto& a : askers) EXPECT_EQ(a->code("join", {{"name", "r"}}), 4320);
    }
    EXPECT_EQ(cluster.redis.cli("EVAL \"return #redis.call('KEYS', 'qagame:ticket:*')\" 0"), "5\n");
}

TEST_F(ThreeNodes, NamesAndUserIdsAreUniqueAcrossNodes) {
    Player master = cluster.connect(0, "m");
    master->ok("create", {{"name", "r"}});  // gone with its last player
    Player other = cluster.connect(2, "o");
    EXPECT_EQ(other->code("create", {{"name", "r"}, {"options", gameOptions(6)}}), 4311);
    EXPECT_EQ(other->code("join", {{"name", "nowhere"}}), 4301);

    auto impostor = std::make_unique<TestClient>(cluster.ports[1]);
    EXPECT_EQ(impostor->code("connect", connectFields("m")), 4102);

    // Gone from every node once its room and connection are: both free up at once.
    master->ok("leave");
    master.client.reset();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Json reply;
    do {
        auto again = std::make_unique<TestClient>(cluster.ports[1]);
        reply = again->call("connect", connectFields("m"));
    } while (reply["ok"] != true && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    other->ok("create", {{"name", "r"}, {"options", gameOptions(6)}});
}

TEST_F(ThreeNodes, RandomEntryTakesTheEarliestCreatedMatchOnAnyNode) {
    Player couple = cluster.connect(0, "c");
    couple->ok("create", {{"name", "couple"}, {"options", gameOptions(2, true)}});
    Player hidden = cluster.connect(0, "h");
    hidden->ok("create", {{"name", "hidden"}, {"options", gameOptions(6, false, false)}});
    Player full = cluster.connect(1, "f");
    full->ok("create", {{"name", "full"}, {"options", gameOptions(1)}});
    Player first = cluster.connect(2, "a");
    first->ok("create", {{"name", "first"}, {"options", gameOptions(6)}});
    Player second = cluster.connect(1, "b");
    second->ok("create", {{"name", "second"}, {"options", gameOptions(6)}});

    // Node 1 holds a match of its own, but the one on node 2 was created earlier.
    Player seeker = cluster.connect(1, "s");
    Json moved = seeker->call("joinRandom", {{"match", {{"isCoupleRoom", false}}}});
    ASSERT_EQ(moved["code"], 4320) << moved.dump();
    EXPECT_EQ(moved["move"]["address"], cluster.address(2));
    EXPECT_EQ(moved["move"]["room"], "first");
    Player there = cluster.follow(seeker, moved);
    EXPECT_EQ(there->ok("join", {{"name", "first"}})["room"]["name"], "first");

    // The lobby keys count with their kinds; a key that is no lobby key matches nothing.
    Player wants = cluster.connect(1, "w");
    Json toCouple = wants->call("joinRandom", {{"match", {{"isCoupleRoom", true}, {"Size", 2}}}});
    EXPECT_EQ(toCouple["move"]["room"], "couple");
    EXPECT_EQ(wants->code("joinRandom", {{"match", {{"Size", "2"}}}}), 4301);
    EXPECT_EQ(wants->code("joinRandom", {{"match", {{"Name", "first"}}}}), 4301);

    // A match on this node's own room is joined here, without a move.
    first->ok("setOpen", {{"value", false}});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    Json here;
    do {
        here = wants->call("joinRandom", {{"match", {{"PartyBank", true}}}});
    } while (here["ok"] != true && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(here["room"]["name"], "second") << here.dump();
}

TEST_F(ThreeNodes, LostPlayerRejoinsWithHisTokenThroughAnyNode) {
    Player master = cluster.connect(0, "m");
    master->ok("create", {{"name", "r"}, {"options", gameOptions(6)}});
    Player guest = cluster.connect(1, "g");
    Player there = cluster.follow(guest, guest->call("join", {{"name", "r"}}));
    there->ok("join", {{"name", "r"}});
    there->ok("setPlayerProps", {{"props", {{"name", "Li"}}}});
    there->dropConnection();
    EXPECT_EQ(master->push("playerActivity")["active"], false);

    // Back through node 2: the session lives on node 0, so the resume moves there.
    auto client = std::make_unique<TestClient>(cluster.ports[2]);
    Json fields = connectFields("g");
    fields["token"] = there.token;
    Json moved = client->call("connect", fields);
    ASSERT_EQ(moved["code"], 4320) << moved.dump();
    EXPECT_EQ(moved["move"]["address"], cluster.address(0));
    EXPECT_FALSE(moved["move"].contains("room"));
    Player at2{std::move(client), "g", there.token};
    Player back = cluster.follow(at2, moved);
    Json room = back->ok("rejoin")["room"];
    EXPECT_EQ(room["you"], 2);
    EXPECT_EQ(room["players"][1]["props"]["name"], "Li");
    EXPECT_EQ(master->push("playerActivity")["active"], true);

    // A wrong token is no way in through any node.
    auto thief = std::make_unique<TestClient>(cluster.ports[1]);
    fields["token"] = std::string(32, 'f');
    EXPECT_EQ(thief->code("connect", fields), 4105);
}

TEST_F(ThreeNodes, TwoNodesRacingForOneNameLetExactlyOneWin) {
    constexpr int kNames = 40;
    std::vector<Player> onA, onB;
    for (int i = 0; i < kNames; ++i) {
        onA.push_back(cluster.connect(0, "a" + std::to_string(i)));
        onB.push_back(cluster.connect(1, "b" + std::to_string(i)));
    }
    auto race = [](std::vector<Player>& players) {
        std::vector<int> codes;
        for (std::size_t i = 0; i < players.size(); ++i) {
            Json reply =
                players[i]->call("create", {{"name", "race" + std::to_string(i)}, {"options", gameOptions(6)}});
            codes.push_back(reply["ok"] == true ? 0 : reply.value("code", -1));
        }
        return codes;
    };
    auto a = std::async(std::launch::async, race, std::ref(onA));
    auto b = std::async(std::launch::async, race, std::ref(onB));
    auto codesA = a.get();
    auto codesB = b.get();
    int winsA = 0;
    for (int i = 0; i < kNames; ++i) {
        EXPECT_TRUE((codesA[i] == 0 && codesB[i] == 4311) || (codesA[i] == 4311 && codesB[i] == 0))
            << "race" << i << ": " << codesA[i] << " / " << codesB[i];
        winsA += codesA[i] == 0 ? 1 : 0;
    }
    // Each node holds what it won, and the directory agrees: the loser moves to the winner.
    Player probe = cluster.connect(2, "p");
    Json moved = probe->call("join", {{"name", "race0"}});
    EXPECT_EQ(moved["move"]["address"], cluster.address(codesA[0] == 0 ? 0 : 1));
    RecordProperty("names won by the first node", winsA);
}

}  // namespace
}  // namespace qa::cluster::test
