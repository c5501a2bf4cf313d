#pragma once
// A real room server on an ephemeral loopback port with a manual clock, and helpers to
// connect clients and set up rooms in one line.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "roomservice/Log.h"
#include "roomservice/Server.h"
#include "tests/roomservice/TestClient.h"

namespace qa::roomd::test {

// Connections on two network threads by default, so a room's members cross between them.
inline Settings testSettings(int threads = 2) {
    Settings s;
    s.limits.messagesPerSecond = 100000;  // only the flood tests want low limits
    s.limits.directoryCallsPerAddress = 100000;
    s.sweepInterval = std::chrono::hours(1);  // the tests sweep by hand, after moving the clock
    s.threads = threads;
    return s;
}

struct Player {
    std::unique_ptr<TestClient> client;
    std::string userId;
    std::string token;
    TestClient* operator->() { return client.get(); }
};

class RoomServer {
public:
    explicit RoomServer(Settings settings = testSettings())
        : clock_(std::make_shared<ManualClock>()), server_(std::move(settings), clock_) {
        log().set_level(spdlog::level::warn);
        port_ = server_.start("127.0.0.1:0");
    }

    std::uint16_t port() const { return port_; }
    Server& server() { return server_; }

    // Moves the clock on and runs the TTL checks, as the server's own timer would.
    void advance(std::chrono::seconds by) {
        clock_->advance(by);
        server_.sweep();
    }

    // Waits (bounded) until the server counts `n` open connections, so a test can be sure
    // a connection's clean-up has run.
    void waitForConnections(std::size_t n) {
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (server_.connectionCount() != n && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(server_.connectionCount(), n);
    }

    // Waits (bounded) until `n` sessions are left in memory: one that outlives its
    // connection is a leak.
    void waitForSessions(std::size_t n) {
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (server_.liveSessions() != n && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(server_.liveSessions(), n);
    }

    std::unique_ptr<TestClient> open() { return std::make_unique<TestClient>(port_); }

    static Json connectFields(const std::string& userId) {
        return Json{{"appId", kDefaultAppId}, {"appKey", kDefaultAppKey}, {"userId", userId}, {"gameVersion", "0.0.1"}};
    }

    Player connect(const std::string& userId) {
        Player p{open(), userId, {}};
        p.token = p->ok("connect", connectFields(userId)).value("token", "");
        return p;
    }

    // `members` players `<name>-0`, `<name>-1`... in a room of that name, the first its
    // creator, with what they heard while the others came already read.
    std::vector<Player> roomOf(const std::string& name, int members) {
        std::vector<Player> players;
        for (int i = 0; i < members; ++i) {
            players.push_back(connect(name + "-" + std::to_string(i)));
            players.back()->ok(i == 0 ? "create" : "join", {{"name", name}});
        }
        for (auto& p : players) {
            p->drain();
        }
        return players;
    }

    // Connects again as `p` with his token; the new connection replaces p's.
    Player resume(const Player& p) {
        Player again{open(), p.userId, p.token};
        Json fields = connectFields(p.userId);
        fields["token"] = p.token;
        again->ok("connect", fields);
        return again;
    }

private:
    std::shared_ptr<ManualClock> clock_;
    Server server_;
    std::uint16_t port_ = 0;
};

// The options the game creates its rooms with.
inline Json gameOptions(int maxPlayers = 6) {
    return Json{{"maxPlayers", maxPlayers},
                {"emptyRoomTtl", 50},
                {"playerTtl", 120},
                {"fixedMaster", true},
                {"masterOnly", true},
                {"lobbyKeys", {"Size", "PersonalBank", "CoupleBank", "MarryBank", "PartyBank", "isCoupleRoom"}},
                {"props",
                 {{"Name", "room"},
                  {"Size", maxPlayers},
                  {"PersonalBank", true},
                  {"CoupleBank", false},
                  {"MarryBank", false},
                  {"PartyBank", true},
                  {"isCoupleRoom", maxPlayers == 2}}}};
}

// The kinds of the pushes in `pushes`, in order.
inline std::vector<std::string> kinds(const std::vector<Json>& pushes) {
    std::vector<std::string> out;
    for (const auto& p : pushes) {
        out.push_back(p["push"].get<std::string>());
    }
    return out;
}

}  // namespace qa::roomd::test
