// A node of a cluster against a Redis of the test's own (FakeRedis.h): what a slow, sick or
// hostile directory costs the rooms that do not need it. Figures are measured in the run and
// compared as ratios, since the machine may be loaded.

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "tests/roomservice/FakeRedis.h"
#include "tests/roomservice/Fixture.h"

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

}  // namespace
}  // namespace qa::roomd::test
