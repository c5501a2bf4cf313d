// The game's room client in a cluster: it follows a move by itself, so a join by name or at
// random, and a rejoin after a lost connection, end as ordinary results wherever the room is.

#include "tests/cluster/Cluster.h"
#include "tests/platform_roomclient/RoomFixture.h"

namespace qa::test {
namespace {

using cluster::test::Cluster;

class RoomClientInACluster : public RoomFixture {
protected:
    // Node 0 is reached through a link the test can cut, and says so as its public address.
    RoomClientInACluster() : cluster(0) {
        std::uint16_t port = cluster::test::freePort();
        cutter.emplace(port);
        cluster.addNode(port, "ws://127.0.0.1:" + std::to_string(cutter->port()));
        cluster.addNode();
        cluster.addNode();
    }

    RoomClient& connected(const std::string& userId, std::size_t node) {
        auto settings = settingsFor(userId);
        settings.serverAddress = cluster.address(node);
        RoomClient& c = client(settings);
        EXPECT_EQ(run(c.connect()), 0) << userId;
        made.push_back(&c);
        return c;
    }

    // The clients go before the nodes, which would otherwise wait for their close handshakes.
    void TearDown() override {
        for (RoomClient* c : made) {
            drop(*c);
        }
    }

    std::vector<RoomClient*> made;
    Cluster cluster;
};

TEST_F(RoomClientInACluster, JoinsAndRejoinsRoomsOnOtherNodesAsIfTheyWereHere) {
    RoomClient& master = connected("1", 0);
    RoomOptions options;
    options.playerTtl = std::chrono::seconds(120);
    options.lobbyKeys = {"isCoupleRoom"};
    options.customRoomProperties.set("isCoupleRoom", false);
    ASSERT_EQ(run(master.createRoom("r", options)), 0);
    std::vector<std::string> joined;
    auto joins = master.onPlayerJoined([&](const RoomPlayer& p) { joined.push_back(p.userId); });

    RoomClient& byName = connected("2", 1);
    ASSERT_EQ(run(byName.joinRoom("r")), 0);
    EXPECT_EQ(byName.currentRoom()->name, "r");
    EXPECT_TRUE(byName.isConnected());
    EXPECT_EQ(run(byName.setPlayerProperties({{"name", "Li"}})), 0);

    RoomClient& atRandom = connected("3", 2);
    PropertyMap match;
    match.set("isCoupleRoom", false);
    ASSERT_EQ(run(atRandom.joinRandomRoom(match)), 0);
    EXPECT_EQ(atRandom.currentRoom()->name, "r");
    ASSERT_TRUE(pump([&] { return joined.size() == 2; }));
    EXPECT_EQ(joined, (std::vector<std::string>{"2", "3"}));

    // Errors stay ordinary ones: no such room anywhere, a room taken on another node.
    RoomClient& other = connected("4", 2);
    EXPECT_EQ(run(other.joinRoom("nowhere")), 4301);
    EXPECT_EQ(run(other.createRoom("r", {})), 4311);

    // Lost, then back through its own first node: the client resumes on the room's node.
    int lost = 0;
    auto losses = byName.onConnectionLost([&](const std::string&) { ++lost; });
    cutter->cut();
    ASSERT_TRUE(pump([&] { return lost == 1; }));
    ASSERT_EQ(run(byName.reconnectAndRejoin()), 0);
    EXPECT_EQ(byName.currentRoom()->name, "r");
    EXPECT_EQ(byName.currentRoom()->findPlayer(byName.currentRoom()->ownActorId)->properties.getString("name"), "Li");
    EXPECT_EQ(run(byName.sendEvent(6, {}, ReceiverGroup::All)), 0);
}

}  // namespace
}  // namespace qa::test
