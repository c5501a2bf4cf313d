#pragma once
// What the room state sees of one client connection. A Session (Session.h) implements the
// transport on a network thread; the registry only queues text for it and asks it to close.
// Everything here is touched under the state lock only.
//
// While a request of this connection is being handled, its pushes are held back and go out
// right after the reply, so a client always learns the outcome of its request first.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
    void beginRequest() { holding_ = true; }
    void endRequest(Message reply);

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
    bool holding_ = false;
    std::vector<Message> held_;
};

inline void Connection::push(Message message) {
    if (metrics != nullptr) {
        metrics->deliveries.fetch_add(1, std::memory_order_relaxed);
    }
    if (holding_) {
        held_.push_back(std::move(message));
    } else {
        send(std::move(message));
    }
}

inline void Connection::endRequest(Message reply) {
    holding_ = false;
    if (metrics != nullptr) {
        metrics->deliveries.fetch_add(1, std::memory_order_relaxed);
    }
    send(std::move(reply));
    for (auto& m : held_) {
        send(std::move(m));
    }
    held_.clear();  // keeps its capacity for the next request
}

}  // namespace qa::roomd
