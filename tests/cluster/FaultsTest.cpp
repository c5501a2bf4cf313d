// Faults of a cluster: a node killed outright, and the directory's Redis stopped and started
// again (empty, as a Redis without persistence comes back).

#include <algorithm>
#include <fstream>
#include <regex>

#include <signal.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "tests/cluster/Cluster.h"
#include "tests/roomservice/HttpProbe.h"

namespace qa::cluster::test {
namespace {

using Clock = std::chrono::steady_clock;

// Polls `attempt` (which opens its own connection) until it gives `want`, within `limit`;
// returns how long it took, or `limit` plus a second when it never did.
template <class Attempt>
std::chrono::milliseconds until(std::chrono::milliseconds limit, Attempt attempt) {
    auto began = Clock::now();
    while (Clock::now() - began < limit) {
        if (attempt()) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return limit + std::chrono::seconds(1);
}

Json callOn(std::uint16_t port, const std::string& userId, const std::string& op, Json fields) {
    TestClient client(port);
    Json connected = client.call("connect", connectFields(userId));
    if (connected["ok"] != true) {
        return connected;
    }
    return client.call(op, std::move(fields));
}

// A qagame-roomd process of the cluster, which a test can kill outright.
class NodeProcess {
public:
    explicit NodeProcess(const std::string& redis) : port_(freePort()) {
        char pattern[] = "/tmp/qagame-node-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        std::ofstream(dir_ / "roomd.toml")
            << "listen = \"127.0.0.1:" << port_ << "\"\n[cluster]\naddress = \"" << redis
            << "\"\nlease_ms = " << kLease.count() << "\n[limits]\ndirectory_calls_per_address = 100000\n";
        process_ = std::make_unique<Child>(
            std::vector<std::string>{QA_ROOMD_PROGRAM, "--config", (dir_ / "roomd.toml").string()}, dir_ / "roomd.log");
        EXPECT_TRUE(waitForPort(port_));
    }
    ~NodeProcess() {
        process_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::uint16_t port() const { return port_; }
    void kill() { process_->stop(SIGKILL); }

private:
    std::filesystem::path dir_;
    std::uint16_t port_;
    std::unique_ptr<Child> process_;
};

TEST(ClusterFaults, KilledNodeLeavesTheOthersAloneAndItsNamesAndUsersFreeWithinTheLease) {
    Cluster cluster(2);
    Player master = cluster.connect(0, "m");
    master->ok("create", {{"name", "alive"}, {"options", gameOptions(6)}});
    Player guest = cluster.connect(1, "g");
    Player there = cluster.follow(guest, guest->call("join", {{"name", "alive"}}));
    there->ok("join", {{"name", "alive"}});

    NodeProcess doomed(cluster.redis.address());
    Player victim{std::make_unique<TestClient>(doomed.port()), "k", {}};
    victim->ok("connect", connectFields("k"));
    victim->ok("create", {{"name", "killed"}, {"options", gameOptions(6)}});
    EXPECT_EQ(callOn(cluster.ports[1], "x", "create", {{"name", "killed"}})["code"], 4311);
    EXPECT_EQ(TestClient(cluster.ports[0]).call("connect", connectFields("k"))["code"], 4102);

    doomed.kill();
    auto killedAt = Clock::now();
    EXPECT_FALSE(victim->waitClosed().closeFrame);

    // The room on the other nodes goes on as if nothing happened.
    master->ok("event", {{"code", 6}, {"group", 1}});
    EXPECT_EQ(there->push("event")["code"], 6);

    auto nameFree = until(std::chrono::seconds(5), [&] {
        return callOn(cluster.ports[1], "y", "create", {{"name", "killed"}})["ok"] == true;
    });
    auto userFree = until(std::chrono::seconds(5), [&] {
        return TestClient(cluster.ports[0]).call("connect", connectFields("k"))["ok"] == true;
    });
    auto sinceKill = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killedAt);
    EXPECT_LE(sinceKill, kLease + std::chrono::milliseconds(1000))
        << "name free after " << nameFree.count() << " ms, user id after " << userFree.count() << " ms";
    // A live node's keeper clears up after the dead one: only live nodes stay registered.
    auto cleared = until(std::chrono::seconds(3), [&] { return cluster.redis.cli("SCARD qagame:nodes") == "2\n"; });
    EXPECT_LT(cleared, std::chrono::seconds(3));
}

// The nodes' log lines. A logger's sinks must not change while a node logs through them, so
// they are taken before the cluster starts and let go only once it has stopped.
struct LogLines {
    LogLines() { roomd::log().sinks().push_back(sink); }
    ~LogLines() {
        auto& sinks = roomd::log().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
};

struct RedisOutage : testing::Test {
    void SetUp() override {
        roomd::log().set_level(spdlog::level::info);
        master->ok("create", {{"name", "r"}, {"options", gameOptions(6)}});
        there = cluster.follow(guest, guest->call("join", {{"name", "r"}}));
        there->ok("join", {{"name", "r"}});
        leaver->ok("create", {{"name", "gone"}});
    }
    void TearDown() override { roomd::log().set_level(spdlog::level::warn); }
    std::size_t logged(const std::string& text) {
        std::size_t n = 0;
        for (const auto& line : lines.sink->last_formatted()) {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    // Once its clients have gone, each node has noticed every close and freed every session.
    void expectEveryConnectionGone() {
        for (Player* p : {&master, &guest, &there, &leaver}) {
            p->client.reset();
        }
        for (std::size_t node = 0; node < cluster.nodes.size(); ++node) {
            roomd::Server& server = *cluster.nodes[node];
            auto gone = until(std::chrono::seconds(5),
                              [&] { return server.liveSessions() == 0 && server.connectionCount() == 0; });
            EXPECT_LT(gone, std::chrono::seconds(5)) << "node " << node << " still holds " << server.liveSessions()
                                                     << " sessions and " << server.connectionCount() << " connections";
        }
    }

    LogLines lines;  // before the cluster, so it outlives it
    Cluster cluster;
    Player master = cluster.connect(0, "m");
    Player guest = cluster.connect(1, "g");
    Player there;
    Player leaver = cluster.connect(0, "l");
};

TEST_F(RedisOutage, OpenRoomsGoOnDirectoryCallsFailFastAndTheNodesRegisterAgain) {
    cluster.redis.stop();

    master->ok("setRoomProps", {{"props", {{"TimeLimit", true}}}});
    EXPECT_EQ(there->push("roomPropsChanged")["changed"]["TimeLimit"], true);
    leaver->ok("leave");  // its room goes; the directory cannot be told yet

    for (std::size_t node = 0; node < 3; ++node) {
        auto began = Clock::now();
        Json reply = callOn(cluster.ports[node], "n" + std::to_string(node), "create", {{"name", "new"}});
        EXPECT_EQ(reply["code"], 4330) << reply.dump();
        EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(500));
    }
    EXPECT_EQ(master->code("create", {{"name", "x"}}), 4202);  // what needs no directory still answers as ever
    EXPECT_NE(cluster.nodes[0]->metricsText().find("qagame_refusals_total{code=\"4330\"}"), std::string::npos);
    EXPECT_EQ(cluster.nodes[0]->healthText(), "ok\ndirectory down\n");
    roomd::test::HttpProbe health(cluster.ports[0]);
    health.send("GET /healthz HTTP/1.1\r\nHost: node\r\nConnection: close\r\n\r\n");
    EXPECT_NE(health.readToEnd().find("\r\n\r\nok\ndirectory down\n"), std::string::npos);

    cluster.redis.start();
    for (std::size_t node = 0; node < 3; ++node) {
        auto back =
            until(std::chrono::seconds(5), [&] { return cluster.nodes[node]->healthText() == "ok\ndirectory up\n"; });
        EXPECT_LT(back, std::chrono::seconds(5)) << "node " << node << " did not register again";
    }
    // Everything still held came back, and nothing of what went meanwhile.
    EXPECT_EQ(callOn(cluster.ports[2], "probe", "create", {{"name", "r"}})["code"], 4311);
    EXPECT_EQ(TestClient(cluster.ports[2]).call("connect", connectFields("m"))["code"], 4102);
    EXPECT_EQ(callOn(cluster.ports[2], "z", "create", {{"name", "gone"}})["ok"], true);
    Player late = cluster.connect(2, "late");
    Json moved = late->call("join", {{"name", "r"}});
    EXPECT_EQ(moved["move"]["address"], cluster.address(0));

    roomd::test::HttpProbe metrics(cluster.ports[0]);
    metrics.send("GET /metrics HTTP/1.1\r\nHost: node\r\nConnection: close\r\n\r\n");
    std::string scraped = metrics.readToEnd();
    EXPECT_NE(scraped.find("text/plain; version=0.0.4"), std::string::npos);
    for (const char* figure : {"qagame_directory_up 1\n", "qagame_rooms 1\n", "qagame_refusals_total{code=\"4330\"} ",
                               "qagame_directory_seconds_count ", "qagame_deliveries_total "}) {
        EXPECT_NE(scraped.find(figure), std::string::npos) << figure;
    }

    EXPECT_EQ(logged("room directory unavailable"), 3u);
    EXPECT_EQ(logged("room directory available again"), 3u);
    for (const auto& line : lines.sink->last_formatted()) {
        EXPECT_EQ(line.find(roomd::kDefaultAppKey), std::string::npos) << line;
    }
    late.client.reset();
    expectEveryConnectionGone();
}

// A short blip: the node that saw the directory fail looks for it again at once and then
// every half second, not only at its next renewal (a fifth of a lease of 10 s).
TEST(ClusterFaults, AfterABlipTheNodeFindsRedisAgainWithinAProbe) {
    roomd::log().set_level(spdlog::level::off);
    Redis redis;
    roomd::Settings s;
    s.threads = 1;
    s.cluster.address = redis.address();
    s.cluster.lease = std::chrono::milliseconds(10000);
    roomd::Server node(s);
    std::uint16_t port = node.start("127.0.0.1:0");
    redis.stop();
    EXPECT_EQ(callOn(port, "a", "create", {{"name", "x"}})["code"], 4330);
    redis.start();
    auto back = until(std::chrono::seconds(5), [&] { return node.healthText() == "ok\ndirectory up\n"; });
    EXPECT_LT(back, s.cluster.lease / 10) << "the renewal, not a probe, found Redis again";
    EXPECT_EQ(callOn(port, "b", "create", {{"name", "x"}})["ok"], true);
}

}  // namespace
}  // namespace qa::cluster::test
