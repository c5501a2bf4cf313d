#pragma once
// Three room servers in this process that share a directory in a redis-server of the test's
// own, with a short lease so the tests that wait for one stay quick; clients speak to them
// over real WebSockets (tests/roomservice/TestClient.h).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "roomservice/Log.h"
#include "roomservice/Server.h"
#include "tests/cluster/Processes.h"
#include "tests/roomservice/TestClient.h"

namespace qa::cluster::test {

using roomd::test::Json;
using roomd::test::TestClient;

inline constexpr auto kLease = std::chrono::milliseconds(2000);

struct Player {
    std::unique_ptr<TestClient> client;
    std::string userId;
    std::string token;
    TestClient* operator->() { return client.get(); }
};

inline Json connectFields(const std::string& userId) {
    return Json{{"appId", roomd::kDefaultAppId},
                {"appKey", roomd::kDefaultAppKey},
                {"userId", userId},
                {"gameVersion", "0.0.1"}};
}

// The port of a node's address "ws://127.0.0.1:PORT".
inline std::uint16_t portOf(const std::string& address) {
    return static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

// How many directory calls a node has made, from its metrics.
inline std::uint64_t directoryCalls(const roomd::Server& node) {
    const std::string key = "\nqagame_directory_seconds_count ";
    std::string text = node.metricsText();
    auto at = text.find(key);
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + key.size()));
}

class Cluster {
public:
    explicit Cluster(int size = 3) {
        roomd::log().set_level(spdlog::level::warn);
        for (int i = 0; i < size; ++i) {
            addNode();
        }
    }

    roomd::Settings nodeSettings() const {
        roomd::Settings s;
        s.limits.messagesPerSecond = 100000;
        s.limits.directoryCallsPerAddress = 100000;  // every test client comes from 127.0.0.1
        s.threads = 2;
        s.cluster.address = redis.address();
        s.cluster.lease = kLease;
        return s;
    }

    // `port` 0: any free one. `publicAddress` empty: the node's own.
    void addNode(std::uint16_t port = 0, const std::string& publicAddress = "") {
        roomd::Settings s = nodeSettings();
        s.cluster.publicAddress = publicAddress;
        auto server = std::make_unique<roomd::Server>(s);
        ports.push_back(server->start("127.0.0.1:" + std::to_string(port)));
        nodes.push_back(std::move(server));
    }

    std::string address(std::size_t node) const { return "ws://127.0.0.1:" + std::to_string(ports[node]); }

    Player connect(std::size_t node, const std::string& userId) {
        Player p{std::make_unique<TestClient>(ports[node]), userId, {}};
        p.token = p->ok("connect", connectFields(userId)).value("token", "");
        return p;
    }

    // Follows a move as the room client does: a new connection to the named node, connected
    // as the same user with his token and the ticket. The old connection goes away.
    Player follow(Player& from, const Json& reply) {
        const Json& move = reply.at("move");
        from.client.reset();
        Player p{std::make_unique<TestClient>(portOf(move.at("address"))), from.userId, from.token};
        Json fields = connectFields(from.userId);
        fields["token"] = from.token;
        fields["ticket"] = move.at("ticket");
        p->ok("connect", fields);
        return p;
    }

    Redis redis;
    std::vector<std::unique_ptr<roomd::Server>> nodes;
    std::vector<std::uint16_t> ports;
};

// Rooms as the game creates them, with its lobby keys.
inline Json gameOptions(int maxPlayers, bool couple = false, bool visible = true) {
    return Json{
        {"maxPlayers", maxPlayers},
        {"emptyRoomTtl", 50},
        {"playerTtl", 120},
        {"visible", visible},
        {"fixedMaster", true},
        {"masterOnly", true},
        {"lobbyKeys", {"Size", "PersonalBank", "PartyBank", "isCoupleRoom"}},
        {"props", {{"Size", maxPlayers}, {"PersonalBank", true}, {"PartyBank", !couple}, {"isCoupleRoom", couple}}}};
}

}  // namespace qa::cluster::test
