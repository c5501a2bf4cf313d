#pragma once
// The cluster's directory in Redis (docs/cluster.md has the keys). Each node holds a lease,
// a key that lives `lease` and that a keeper thread renews five times per lease; every entry
// names its node, and an entry whose node's lease is gone counts as free everywhere at once
// (the keeper of any node then deletes it). Claims and look-ups run as Lua scripts, so two
// nodes racing for one name or one user id are settled inside Redis: exactly one wins.
//
// The directory calls come under the state lock, over a link of their own, each bounded by
// `deadline`. The first failure marks the directory down (one log line) and every call then
// refuses at once with 4330 until the keeper finds Redis again; the server's own thread then
// re-registers, under the same lock, in one transaction, everything the node still holds (another line). The
// directory keeps a copy of what it has registered for that, and so writes only changes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "roomservice/directory/Directory.h"
#include "roomservice/directory/RedisLink.h"
#include "roomservice/Settings.h"
#include "roomservice/StateLock.h"

namespace qa::roomd {

class Metrics;

class RedisDirectory final : public Directory {
public:
    // `server`: the server's own context, where recoveries run, under `stateLock`.
    RedisDirectory(const ClusterSettings& settings, boost::asio::io_context& server, StateLock& stateLock,
                   Metrics& metrics);
    ~RedisDirectory() override;

    // Registers the node with the address clients reach it at and starts the keeper; a Redis
    // that cannot be reached yet only starts the node in the down state.
    void start(std::string publicAddress);
    // Stops the keeper and gives up the node's entries, so its names free up at once.
    void stop();
    bool available() const { return !down_; }

    void claimUser(const std::string& userId, const std::string& token) override;
    Move locateUser(const std::string& userId, const std::string& token) override;
    void redeemTicket(const std::string& ticket, const std::string& userId, const std::string& token) override;
    void releaseUser(const std::string& userId) override;
    void claimRoom(const Room& room) override;
    void roomChanged(const Room& room) override;
    void releaseRoom(const std::string& name) override;
    std::optional<Move> findRoom(const std::string& name, const Identity& who) override;
    std::optional<RoomPick> pickRoom(const PropertyMap& match, const Identity& who) override;

private:
    // What the directory holds of one room here: its fields in Redis besides the node.
    struct RoomRecord {
        bool matchable = false;
        std::vector<std::pair<std::string, std::string>> lobby;  // "l:KEY", encoded value
        bool operator==(const RoomRecord& o) const { return matchable == o.matchable && lobby == o.lobby; }
    };
    static RoomRecord recordOf(const Room& room);

    std::vector<std::string> eval(const char* script, std::vector<std::string> args) const;
    // Runs one script on the state lock's link; refuses with 4330 when down or failing.
    RedisReply run(const char* script, std::vector<std::string> args);
    // A log line for each script that failed.
    void logFailedScripts(const std::vector<RedisReply>& replies) const;
    // For changes that must not refuse: sent at once, the reply read later (collectTold, or
    // the next run); a failure only marks the directory down.
    void tell(const char* script, std::vector<std::string> args);
    void collectTold();
    // Posts collectTold to the server's thread, under the state lock.
    void collectLater();
    std::vector<std::string> claimArgs(const std::string& name, const RoomRecord& record) const;
    Move moveFrom(const RedisReply& reply, const std::string& ticket, const std::string& room) const;
    std::string ticketFor(const Identity& who, std::vector<std::string>& args) const;

    void markDown(const std::string& why);
    void keep();
    void keeperTick(RedisLink& link);
    void requestRecovery();
    void recover();

    const ClusterSettings settings_;
    std::string address_;
    const std::string nodeId_;
    boost::asio::io_context& server_;
    StateLock& stateLock_;
    Metrics& metrics_;
    RedisLink link_;  // state lock

    // State lock: what this node has registered.
    std::map<std::string, RoomRecord> rooms_;
    std::map<std::string, std::string> users_;  // user id -> token digest

    bool collecting_ = false;  // state lock: a collectTold is posted
    std::chrono::steady_clock::time_point toldAt_;  // state lock: when it was

    std::atomic<bool> down_{false};
    std::atomic<bool> recovering_{false};
    std::mutex keeperMutex_;
    std::condition_variable keeperWake_;
    bool stopping_ = false;
    std::thread keeper_;
};

}  // namespace qa::roomd
