#pragma once
// The core of the server: the live connections, the registry of users and rooms, and the
// path of every request: rate check, run, reply. A session reads and parses a frame on its
// network thread (readFrame), then runs the result here on the same thread. Every call but
// readFrame, the HTTP places and the session counts is made with the state lock held
// (stateLock()), so nothing here locks on its own: alone, or shared with the lock of the room
// roomAlone() names for a message whose operation's scope is the room (Operations.h).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "roomservice/Clock.h"
#include "roomservice/Connection.h"
#include "roomservice/Errors.h"
#include "roomservice/Operations.h"
#include "roomservice/Registry.h"
#include "roomservice/Settings.h"

namespace qa::roomd {

// One incoming frame, parsed: the request, or why it is none (with its id when that could
// be read, so the refusal can echo it).
struct Inbound {
    std::optional<std::int32_t> id;
    std::optional<Envelope> request;
    std::optional<RequestError> refusal;
};

// Reads a frame on any thread; `isText` false for a binary frame, which is refused.
Inbound readFrame(std::string_view text, bool isText, const Limits& limits);

class Service {
public:
    Service(const Settings& settings, const Clock& clock, Directory& directory, Metrics& metrics);

    // A connection whose WebSocket handshake is done; false when max_connections are open.
    bool admit(Connection& connection) QA_REQUIRES(stateLock());
    // A plain HTTP connection takes one of the same max_connections places while it is
    // answered, and gives it back with httpEnded(); both on any thread.
    bool admitHttp() { return takePlace(); }
    void httpEnded() { open_.fetch_sub(1); }
    // The room whose lock, under a shared hold of the state lock, is enough for this frame:
    // an event, a write of the sender's own properties or a ping from a member of a room
    // here. Null when the frame needs the state lock alone.
    Room* roomAlone(const Connection& connection, const Inbound& frame) QA_REQUIRES_SHARED(stateLock());
    // One incoming frame, read by readFrame, with the state lock alone; or, for a frame
    // roomAlone() has named `room` for, with that room's lock beneath a shared hold.
    void message(Connection& connection, Inbound frame) QA_REQUIRES(stateLock());
    void message(Connection& connection, Inbound frame, Room& room) QA_REQUIRES_SHARED(stateLock())
        QA_REQUIRES(room.lock());
    void closed(Connection& connection) QA_REQUIRES(stateLock());

    // The TTL checks, and the connections that did not connect in time are closed.
    void sweep() QA_REQUIRES(stateLock());
    // Tells room members, then closes every connection with "server stopping".
    void shutdown() QA_REQUIRES(stateLock());
    std::size_t connectionCount() const QA_REQUIRES_SHARED(stateLock()) { return connections_.size(); }
    std::size_t memberCount() const QA_REQUIRES_SHARED(stateLock()) { return registry_.memberCount(); }

    StateLock& stateLock() const QA_RETURN_CAPABILITY(registry_.stateLock()) { return registry_.stateLock(); }

    // Sessions alive in memory, on any thread: one is made per accepted socket and must be
    // gone once its connection has ended, whatever it was doing then.
    void sessionMade() { liveSessions_.fetch_add(1, std::memory_order_relaxed); }
    void sessionGone() { liveSessions_.fetch_sub(1, std::memory_order_relaxed); }
    std::size_t liveSessions() const { return liveSessions_.load(std::memory_order_relaxed); }

private:
    // Counts the message in its one-second window: 0 within the limit, 1 over it, 2 when
    // the client floods (more than twice the limit).
    int rateLevel(Connection& connection);
    bool takePlace();
    // The reply to one frame, run under the lock `scope` names.
    void answer(Connection& connection, Inbound frame, Scope scope) QA_REQUIRES_SHARED(stateLock());

    const Settings& settings_;
    const Clock& clock_;
    Metrics& metrics_;
    Registry registry_;
    Operations operations_;
    std::unordered_set<Connection*> connections_ QA_GUARDED_BY(stateLock());
    std::atomic<std::size_t> liveSessions_{0};
    std::atomic<std::size_t> open_{0};  // the admitted WebSocket connections and HTTP ones
};

}  // namespace qa::roomd
