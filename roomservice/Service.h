#pragma once
// The core of the server, owned by its one io_context thread: the live connections, the
// registry of users and rooms, and the path of every message: rate check, parse, run, reply.
// Sessions call in here; nothing here blocks or locks.

#include <cstddef>
#include <string_view>
#include <unordered_set>

#include "roomservice/Clock.h"
#include "roomservice/Operations.h"
#include "roomservice/Registry.h"
#include "roomservice/Settings.h"

namespace qa::roomd {

class Connection;

class Service {
public:
    Service(const Settings& settings, const Clock& clock);

    // A connection whose WebSocket handshake is done; false when max_connections are open.
    bool admit(Connection& connection);
    // One incoming frame; `isText` false for a binary frame, which is refused.
    void message(Connection& connection, std::string_view text, bool isText);
    void closed(Connection& connection);

    void sweep() { registry_.sweep(); }
    // Tells room members, then closes every connection with "server stopping".
    void shutdown();
    std::size_t connectionCount() const { return connections_.size(); }

private:
    // Counts the message in its one-second window: 0 within the limit, 1 over it, 2 when
    // the client floods (more than twice the limit).
    int rateLevel(Connection& connection);

    const Settings& settings_;
    const Clock& clock_;
    Registry registry_;
    Operations operations_;
    std::unordered_set<Connection*> connections_;
};

}  // namespace qa::roomd
