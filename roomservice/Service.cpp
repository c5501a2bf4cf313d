/*
 * Carries each client message from raw frame to reply and keeps the count of open places.
 * readFrame touches no shared state: it yields a request or a stored refusal. The caller then asks
 * roomAlone which lock will do and passes the frame to the matching message overload; both end in
 * answer, which turns a RequestError into an error reply and lets other exceptions through. admit
 * and closed bracket a connection's time in the set that sweep and shutdown walk.
 */
#include "roomservice/Service.h"

#include <fmt/format.h>

#include "roomservice/Connection.h"
#include "roomservice/Errors.h"
#include "roomservice/Log.h"

namespace qa::roomd {
namespace {

Json errorReply(const std::optional<std::int32_t>& id, const RequestError& e) {
    Json reply{{"id", id ? Json(*id) : Json(nullptr)},
               {"ok", false},
               {"code", static_cast<int>(e.code())},
               {"error", e.what()}};
    if (const auto* moved = dynamic_cast<const Moved*>(&e)) {
        reply["move"] = moved->json();
    }
    return reply;
}

}  // namespace

Inbound readFrame(std::string_view text, bool isText, const Limits& limits) {
    Inbound frame;
    try {
        if (!isText) {
            throw RequestError(ErrorCode::BadMessage, "binary frames are not part of the protocol");
        }
        // The id is filled in apart from the result, so one read before a throw is still there for
        // the error reply.
        frame.request = parseEnvelope(text, limits, frame.id);
    } catch (const RequestError& e) {
        frame.refusal = e;
    }
    return frame;
}

Service::Service(const Settings& settings, const Clock& clock, Directory& directory, Metrics& metrics)
    : settings_(settings),
      clock_(clock),
      metrics_(metrics),
      registry_(settings, clock, directory, metrics),
      operations_(registry_, settings) {}

bool Service::takePlace() {
    std::size_t open = open_.load();
    // A failed exchange reloads open, so the limit is tested again before each try. With a limit
    // of 2 and one place taken, two racing threads cannot both get in: the loser sees 2 and
    // returns false.
    while (open < settings_.limits.maxConnections) {
        if (open_.compare_exchange_weak(open, open + 1)) {
            return true;
        }
    }
    return false;
}

Room* Service::roomAlone(const Connection& connection, const Inbound& frame) {
    if (!frame.request || connection.identity == nullptr) {
        return nullptr;
    }
    bool roomOnly = Operations::scopeOf(frame.request->op) == Scope::room;
    return roomOnly ? connection.identity->room : nullptr;
}

bool Service::admit(Connection& connection) {
    if (!takePlace()) {
        return false;
    }
    connections_.insert(&connection);
    connection.admittedAt = clock_.now();
    connection.metrics = &metrics_;
    metrics_.connections = static_cast<std::int64_t>(connections_.size());
    return true;
}

void Service::sweep() {
    registry_.sweep();
    auto deadline = clock_.now() - settings_.timeouts.connect;
    // close() must not call closed() from inside this loop, as that would erase from the set being
    // walked; Session posts that call instead.
    for (Connection* connection : connections_) {
        if (connection->identity == nullptr && !connection->closing() && connection->admittedAt <= deadline) {
            log().info("closing {}: no connect in time", connection->peer());
            connection->close(close_code::connectTimeout, "connect timeout");
        }
    }
}

int Service::rateLevel(Connection& connection) {
    auto now = clock_.now();
    if (now - connection.windowStart >= std::chrono::seconds(1) || connection.messagesInWindow == 0) {
        connection.windowStart = now;
        connection.messagesInWindow = 0;
    }
    int count = ++connection.messagesInWindow;
    int limit = settings_.limits.messagesPerSecond;
    // With a limit of 10, messages 1 to 10 of a window give 0, 11 to 20 give 1, and the 21st gives
    // 2. Refused messages count too.
    return count > 2 * limit ? 2 : count > limit ? 1 : 0;
}

void Service::message(Connection& connection, Inbound frame) { answer(connection, std::move(frame), Scope::state); }

void Service::message(Connection& connection, Inbound frame, Room&) {
    answer(connection, std::move(frame), Scope::room);
}

void Service::answer(Connection& connection, Inbound frame, Scope scope) {
    if (connection.closing()) {
        return;
    }
    int level = rateLevel(connection);
    if (level == 2) {
        log().warn("closing {}: flood", connection.peer());
        connection.close(close_code::flood, "flood");
        return;
    }
    // The pushes held back while a request runs; requests of one thread run one at a time.
    thread_local std::vector<Message> held;
    connection.beginRequest(held);
    // A fault of ours (out of memory) ends the connection; the next request finds the list empty.
    struct Unanswered {
        Connection& c;
        // This also runs after a normal endRequest, so cancelRequest has to accept a request that
        // is already finished.
        ~Unanswered() { c.cancelRequest(); }
    } unanswered{connection};
    Json body;
    try {
        // A malformed frame gets its own error code even when it is over the rate limit, because
        // the refusal is looked at first.
        if (frame.refusal) {
            throw *frame.refusal;
        }
        if (level == 1) {
            throw RequestError(ErrorCode::TooManyMessages, "too many messages in this second");
        }
        Json result = operations_.run(connection, *frame.request, scope);
        if (result.empty()) {
            // Most replies: the same text the JSON library writes, without building it.
            connection.endRequest(
                std::make_shared<const std::string>(fmt::format(R"({{"id":{},"ok":true}})", frame.request->id)));
            return;
        }
        body = Json{{"id", frame.request->id}, {"ok", true}};
        for (auto& [key, value] : result.items()) {
            body[key] = std::move(value);
        }
    } catch (const RequestError& e) {
        metrics_.refused(static_cast<int>(e.code()));
        body = errorReply(frame.id, e);
    }
    connection.endRequest(std::make_shared<const std::string>(body.dump()));
}

void Service::closed(Connection& connection) {
    // A connection that admit refused holds no place, so only one found in the set gives a place
    // back.
    if (connections_.erase(&connection) != 0) {
        open_.fetch_sub(1);
    }
    metrics_.connections = static_cast<std::int64_t>(connections_.size());
    registry_.connectionLost(connection);
}

void Service::shutdown() {
    // Members must be told before the closes: a Session discards whatever is sent after close()
    // was called on it.
    registry_.shutdown();
    for (Connection* connection : connections_) {
        connection->close(close_code::stopping, "server stopping");
    }
}

}  // namespace qa::roomd
