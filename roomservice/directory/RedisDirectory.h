#pragma once
// The cluster's directory in Redis (docs/cluster.md has the keys). Each node holds a lease,
// a key that lives `lease` and that a keeper thread renews five times per lease; every entry
// names its node, and an entry whose node's lease is gone counts as free everywhere at once
// (the keeper of any node then deletes it). Claims and look-ups run as Lua scripts, so two
// nodes racing for one name or one user id are settled inside Redis: exactly one wins.
//
// The look-ups and claims come from any network thread with the state lock let go, one at a
// time over a link of their own (linkMutex_), each bounded by `deadline`; the changes come
// under the state lock and only queue their command (recordsMutex_), which the next call or
// the server's own thread sends (Locking.h has the order of these locks). The first failure
// marks the directory down (one log line) and every call then refuses at once with 4330
// until the keeper finds Redis again; the server's own thread then re-registers, in one
// transaction, everything the node still holds (another line). The directory keeps a copy of
// what it has registered for that, and so writes only changes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "roomservice/Locking.h"
#include "roomservice/Settings.h"
#include "roomservice/directory/Directory.h"
#include "roomservice/directory/RedisLink.h"

namespace qa::roomd {

class Metrics;

class RedisDirectory final : public Directory {
public:
    // `server`: the server's own context, where recoveries and the sending of changes run.
    RedisDirectory(const ClusterSettings& settings, boost::asio::io_context& server, Metrics& metrics);
    ~RedisDirectory() override;

    // Registers the node with the address clients reach it at and starts the keeper; a Redis
    // that cannot be reached yet only starts the node in the down state.
    void start(std::string publicAddress);
    // Stops the keeper and gives up the node's entries, so its names free up at once.
    void stop();
    bool available() const { return !down_; }

    bool waits() const override { return true; }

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
    // Runs one script, after the changes not yet sent; refuses with 4330 when down or failing,
    // or when the reply is none of the `shapes` (REDIS_REPLY_ types) the script answers with,
    // which marks the directory down like a failure.
    RedisReply run(const char* script, std::vector<std::string> args, std::initializer_list<int> shapes)
        QA_REQUIRES(linkMutex_);
    // A log line for each script that failed.
    void logFailedScripts(const std::vector<RedisReply>& replies) const;
    // For changes that must not refuse: queued, sent by the next run or by flush on the
    // server's thread, the reply read later (collectTold, or the next run); a failure only
    // marks the directory down.
    void tell(const char* script, std::vector<std::string> args) QA_REQUIRES(recordsMutex_);
    std::vector<std::vector<std::string>> takeUnsent() QA_EXCLUDES(recordsMutex_);
    void flush() QA_EXCLUDES(linkMutex_);
    void collectTold() QA_EXCLUDES(linkMutex_);
    // Posts collectTold to the server's thread.
    void collectLater();
    std::vector<std::string> claimArgs(const std::string& name, const RoomRecord& record) const;
    Move moveFrom(const RedisReply& reply, const std::string& ticket, const std::string& room) const;
    std::string ticketFor(const Identity& who, std::vector<std::string>& args) const;

    void markDown(const std::string& why);
    void keep();
    void keeperTick(RedisLink& link);
    void requestRecovery();
    void recover() QA_EXCLUDES(linkMutex_);

    const ClusterSettings settings_;
    std::string address_;
    const std::string nodeId_;
    boost::asio::io_context& server_;
    Metrics& metrics_;
    Mutex linkMutex_;
    RedisLink link_ QA_GUARDED_BY(linkMutex_);
    bool collecting_ QA_GUARDED_BY(linkMutex_) = false;                       // a collectTold is posted
    std::chrono::steady_clock::time_point toldAt_ QA_GUARDED_BY(linkMutex_);  // when it was

    // What this node has registered, and the changes to it not yet sent.
    Mutex recordsMutex_;
    std::map<std::string, RoomRecord> rooms_ QA_GUARDED_BY(recordsMutex_);
    std::map<std::string, std::string> users_ QA_GUARDED_BY(recordsMutex_);  // user id -> token digest
    std::vector<std::vector<std::string>> unsent_ QA_GUARDED_BY(recordsMutex_);
    bool flushing_ QA_GUARDED_BY(recordsMutex_) = false;  // a flush is posted

    std::atomic<bool> down_{false};
    std::atomic<bool> recovering_{false};
    std::mutex keeperMutex_;
    std::condition_variable keeperWake_;
    bool stopping_ = false;
    std::thread keeper_;
};

}  // namespace qa::roomd
