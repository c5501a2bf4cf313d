#pragma once
// What the room state sees of one client connection. A Session (Session.h) implements the
// transport on a network thread; the registry only queues text for it and asks it to close.
// Everything here is touched under the state lock only, or under the lock of the
// connection's room while the state lock is shared (StateLock.h).
//
// While a request of this connection is being handled, its pushes are held back and go out
// right after the reply, so a client always learns the outcome of its request first.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "roomservice/Clock.h"
#include "roomservice/Metrics.h"

namespace qa::roomd {

struct Identity;

using Message = std::shared_ptr<const std::string>;

class Connection {
public:
    virtual ~Connection() = default;

    // Queues one text frame for the connection's network thread, which sends what it is
    // handed in one turn together. A connection whose unsent bytes outgrow their cap is
    // dropped there, since a client that does not read must not hold memory.
    virtual void send(Message message) = 0;
    // Sends what is queued, then a close frame with this code and reason; requests that
    // arrive after it are not run.
    virtual void close(std::uint16_t code, std::string_view reason) = 0;
    virtual bool closing() const = 0;
    virtual const std::string& peer() const = 0;

    void push(Message message);
    // Holds this connection's pushes in `held` (empty) until endRequest(): a network thread
    // runs one request at a time, and lends all of its requests one list.
    void beginRequest(std::vector<Message>& held) { held_ = &held; }
    void endRequest(Message reply);
    // Forgets what a request that failed on a fault of ours held back (nothing after endRequest).
    void cancelRequest() {
        if (held_ != nullptr) {
            std::exchange(held_, nullptr)->clear();
        }
    }

    // The user this connection speaks for, set by a successful connect; cleared when a newer
    // connection takes the user over, so this one's late clean-up touches nobody.
    Identity* identity = nullptr;

    // When the server admitted the connection; it must connect within timeouts.connect_ms.
    Clock::time_point admittedAt{};

    // The message-rate window (one second of the server's clock).
    Clock::time_point windowStart{};
    int messagesInWindow = 0;

    // Where the messages sent to this connection are counted; set when it is admitted.
    Metrics* metrics = nullptr;

private:
    std::vector<Message>* held_ = nullptr;  // while a request runs
};

inline void Connection::push(Message message) {
    if (metrics != nullptr) {
        metrics->deliveries.fetch_add(1, std::memory_order_relaxed);
    }
    if (held_ != nullptr) {
        held_->push_back(std::move(message));
    } else {
        send(std::move(message));
    }
}

inline void Connection::endRequest(Message reply) {
    std::vector<Message>* held = std::exchange(held_, nullptr);
    if (metrics != nullptr) {
        metrics->deliveries.fetch_add(1, std::memory_order_relaxed);
    }
    send(std::move(reply));
    for (auto& m : *held) {
        send(std::move(m));
    }
    held->clear();  // keeps its capacity for the next request
}

}  // namespace qa::roomd
