// A node of a cluster against a Redis of the test's own (FakeRedis.h): what a slow, sick or
// hostile directory costs the rooms that do not need it. Figures are measured in the run and
// compared as ratios, since the machine may be loaded.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "tests/roomservice/FakeRedis.h"
#include "tests/roomservice/Fixture.h"
#include "tests/roomservice/HttpProbe.h"

namespace qa::roomd::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

Settings clusterSettings(const FakeRedis& redis, std::chrono::milliseconds deadline) {
    Settings s = testSettings(2);
    s.cluster.address = redis.address();
    s.cluster.deadline = deadline;
    return s;
}

// The look-up of a room another node might hold.
bool isFindRoom(const RedisCommand& c) { return isScript(c, "'room:' .. ARGV[7]"); }

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The slowest of `member`'s pings while `busy` has not finished, and how many there were.
std::pair<double, int> slowestPingWhile(Player& member, std::future<void>& busy) {
    double slowest = 0;
    int pings = 0;
    while (busy.wait_for(0ms) != std::future_status::ready) {
        auto began = Clock::now();
        member->ok("ping");
        slowest = std::max(slowest, millis(Clock::now() - began));
        ++pings;
    }
    return {slowest, pings};
}

TEST(DirectoryLink, ALookUpWaitingOnRedisHoldsUpNoOtherRoom) {
    constexpr auto kRedisDelay = 400ms;
    FakeRedis redis([&](const RedisCommand& c) {
        if (isFindRoom(c)) {
            std::this_thread::sleep_for(kRedisDelay);
        }
        return FakeRedis::usual(c);
    });
    RoomServer server(clusterSettings(redis, 2000ms));
    // One after the other, so they sit on the server's two network threads.
    Player member = server.connect("member");
    Player seeker = server.connect("seeker");
    member->ok("create", {{"name", "here"}});

    auto began = Clock::now();
    std::future<void> join = std::async(std::launch::async, [&] {
        EXPECT_EQ(seeker->code("join", {{"name", "elsewhere"}}), 4301);  // no such room
    });
    auto [slowest, pings] = slowestPingWhile(member, join);
    double joinMs = millis(Clock::now() - began);
    join.get();
    ASSERT_GT(pings, 0);
    ASSERT_GE(joinMs, millis(kRedisDelay));
    EXPECT_LT(slowest * 4, joinMs) << "a member's ping waited on another user's directory call";
}

std::string httpBody(std::uint16_t port, const std::string& target) {
    HttpProbe probe(port);
    probe.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string response = probe.readToEnd();
    return response.substr(std::min(response.size(), response.find("\r\n\r\n") + 4));
}

// The claim of the user id "seeker"; every other call is answered as a healthy Redis would.
bool isSeekersClaim(const RedisCommand& c) {
    return isScript(c, "'user:' .. user") && c.size() > 5 && c[5] == "seeker" && isScript(c, "SADD");
}

// Whatever a sick Redis, or something in its place, answers to a claim: the caller hears 4330
// within about the deadline, never a refusal of his own (4102), the directory counts as down
// in health and metrics, and a member of a room on the other network thread is not held up.
TEST(DirectoryLink, ASickDirectorysAnswerIsItsFaultAndCostsNoMoreThanTheDeadline) {
    constexpr auto kDeadline = 300ms;
    struct Case {
        const char* name;
        FakeReply reply;
    };
    const std::string huge = "$" + std::to_string(16 << 20) + "\r\n" + std::string(16 << 20, 'x') + "\r\n";
    for (const Case& c : std::vector<Case>{
             {"a reply of 16 MB", FakeReply(huge)},
             {"an error line of 4 MB", FakeReply("-ERR " + std::string(4 << 20, 'e') + "\r\n")},
             {"a reply that trickles on", FakeReply(huge, 64, 5ms)},
             {"a status where a number belongs", FakeReply("+OK\r\n")},
             {"a text where a number belongs", FakeReply("$1\r\n0\r\n")},
             {"an array where a number belongs", FakeReply("*1\r\n:0\r\n")},
             {"the node's password refused", FakeReply("-NOAUTH Authentication required.\r\n")},
         }) {
        FakeRedis redis(
            [&](const RedisCommand& command) { return isSeekersClaim(command) ? c.reply : FakeRedis::usual(command); });
        RoomServer server(clusterSettings(redis, kDeadline));
        Player member = server.connect("member");
        member->ok("create", {{"name", "here"}});
        auto seeker = server.open();

        auto began = Clock::now();
        std::future<void> claim = std::async(std::launch::async, [&] {
            EXPECT_EQ(seeker->code("connect", RoomServer::connectFields("seeker")), 4330) << c.name;
        });
        auto [slowest, pings] = slowestPingWhile(member, claim);
        double claimMs = millis(Clock::now() - began);
        claim.get();
        EXPECT_LT(claimMs, 3 * millis(kDeadline)) << c.name;
        EXPECT_LT(slowest * 4, millis(kDeadline)) << c.name << ": " << pings << " pings";
        EXPECT_EQ(httpBody(server.port(), "/healthz"), "ok\ndirectory down\n") << c.name;
        EXPECT_NE(httpBody(server.port(), "/metrics").find("qagame_directory_up 0"), std::string::npos) << c.name;
    }
}

// One address may not keep Redis busy for everyone: past directory_calls_per_address in a
// second its requests are refused without reaching Redis, and a room's member plays on.
TEST(DirectoryLink, OneAddressGetsItsShareOfTheDirectoryAndNoMore) {
    std::atomic<int> lookUps{0};
    FakeRedis redis([&](const RedisCommand& command) {
        if (isFindRoom(command)) ++lookUps;
        return FakeRedis::usual(command);
    });
    Settings s = clusterSettings(redis, 300ms);
    s.limits.directoryCallsPerAddress = 10;
    RoomServer server(s);
    Player seeker = server.connect("seeker");  // one directory call already: the claim
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        refused += seeker->code("join", {{"name", "elsewhere-" + std::to_string(i)}}) == 4007 ? 1 : 0;
    }
    // The window may turn once on a slow machine; without a bound all 40 reach Redis.
    EXPECT_LE(lookUps.load(), 2 * s.limits.directoryCallsPerAddress);
    EXPECT_EQ(lookUps.load() + refused, 40);
    seeker->ok("ping");
}

// A node that Redis does not let in would refuse every player: it does not start, and says why.
TEST(DirectoryLink, ANodeThatRedisRefusesDoesNotStart) {
    FakeRedis redis([](const RedisCommand& command) {
        return command[0] == "EVAL" && command[1] == "return 1" ? FakeReply(":1\r\n")
                                                                : FakeReply("-NOAUTH Authentication required.\r\n");
    });
    Server server(clusterSettings(redis, 300ms));
    try {
        server.start("127.0.0.1:0");
        ADD_FAILURE() << "the node started";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("refused this node: NOAUTH"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace qa::roomd::test
