#include "app/EmbeddedServer.h"

#include "RoomFixture.h"
#include "platform/core/Log.h"
#include "roomservice/Log.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <sys/resource.h>

#include <algorithm>

namespace qa::test {
namespace {

class EmbeddedServerTest : public RoomFixture {
protected:
    EmbeddedServerTest() : capture(std::make_shared<CapturedLog>()) {
        setThreadLogger(makeDeviceLogger("embedded-test", false, capture));
    }
    ~EmbeddedServerTest() override { setThreadLogger(nullptr); }

    // A loopback port where nothing listens (just freed).
    std::uint16_t freePort() {
        boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        return probe.local_endpoint().port();
    }
    EmbeddedServerRequest request(const std::string& address) {
        return {address,
                roomd::kDefaultAppId,
                "Kk7Lm2Vb9Rt4Nc8Hs1Kd6Wf3Jp5Zg0Ya7Eu2Mo9A",
                std::chrono::milliseconds(300),
                {}};
    }
    RoomClientSettings clientFor(const std::string& userId, const EmbeddedServerRequest& r) {
        return {r.appId, r.appKey, userId, true, "0.0.1", r.serverAddress, std::nullopt, std::nullopt};
    }

    std::shared_ptr<CapturedLog> capture;
};

TEST_F(EmbeddedServerTest, StartsWhenNothingAnswersAndIsJoinedByTheNextGame) {
    const auto r = request("ws://127.0.0.1:" + std::to_string(freePort()));
    auto embedded = startEmbeddedServerIfAbsent(r);
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(capture->lines().size(), 1u);
    EXPECT_EQ(capture->count("no room server at " + r.serverAddress + ": started one inside the game"), 1u);
    EXPECT_EQ(capture->count(r.appKey), 0u);

    // It takes the game's own application id and key.
    RoomClient& first = client(clientFor("1", r));
    ASSERT_EQ(run(first.connect()), 0);
    auto wrong = clientFor("2", r);
    wrong.appKey = roomd::kDefaultAppKey;
    EXPECT_EQ(run(client(wrong).connect()), 4104);

    // A second game on this machine finds it answering.
    capture->clear();
    EXPECT_EQ(startEmbeddedServerIfAbsent(r), nullptr);
    EXPECT_EQ(capture->count("room server answering at " + r.serverAddress + ": joining it"), 1u);
    EXPECT_EQ(capture->lines().size(), 1u);

    drop(first);
    embedded.reset();
    EXPECT_EQ(run(client(clientFor("3", r)).connect()), client_error::unreachable);
}

// Where the process may open only a few thousand descriptors (a hard limit of 4096 is
// common), the party's own server still starts: it asks for what a living room needs, not a
// standalone server's 10,000 connections. Lowering the hard limit cannot be undone, so the
// test asks for a limit every other test here fits in.
TEST_F(EmbeddedServerTest, StartsWhereTheProcessMayOpenFewDescriptors) {
    rlimit few{2048, 2048};
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    if (now.rlim_max != RLIM_INFINITY && now.rlim_max < few.rlim_max) few = now;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    const auto r = request("ws://127.0.0.1:" + std::to_string(freePort()));
    auto embedded = startEmbeddedServerIfAbsent(r);
    ASSERT_NE(embedded, nullptr) << capture->lines().front().text;
    EXPECT_EQ(run(client(clientFor("1", r)).connect()), 0);
}

// The game's own server stops with the quitting game. A player whose device does not answer
// the close (here a client whose context nobody polls, as on a phone asleep) is dropped after
// the game's short grace, not after the seconds a standalone server waits.
TEST_F(EmbeddedServerTest, AQuittingGameWaitsOnlyBrieflyForAPeerThatDoesNotAnswer) {
    auto roomdLog = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100);
    roomdLog->set_pattern("%v");
    roomd::log().sinks().push_back(roomdLog);
    const auto level = roomd::log().level();
    roomd::log().set_level(spdlog::level::info);

    const auto r = request("ws://127.0.0.1:" + std::to_string(freePort()));
    EXPECT_LT(r.stopGrace, std::chrono::milliseconds(500));
    EXPECT_LT(r.stopGrace, roomd::Settings{}.timeouts.stop);
    auto embedded = startEmbeddedServerIfAbsent(r);
    ASSERT_NE(embedded, nullptr);
    RoomClient& asleep = client(clientFor("1", r));
    ASSERT_EQ(run(asleep.connect()), 0);
    embedded.reset();

    auto& sinks = roomd::log().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), roomdLog), sinks.end());
    roomd::log().set_level(level);
    const auto lines = roomdLog->last_formatted();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "room server stopped; 1 connection(s) had not answered the close within " +
                             std::to_string(r.stopGrace.count()) + " ms and were dropped\n"),
              1)
        << ::testing::PrintToString(lines);
}

TEST_F(EmbeddedServerTest, OnlyPlainLoopbackAddressesGetOne) {
    for (const std::string& address :
         {"wss://127.0.0.1:" + std::to_string(freePort()), std::string("ws://192.0.2.1:7350"),
          std::string("wss://rooms.example.org"), std::string("not an address")}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(startEmbeddedServerIfAbsent(request(address)), nullptr);
    }
    EXPECT_TRUE(capture->lines().empty());
}

}  // namespace
}  // namespace qa::test
