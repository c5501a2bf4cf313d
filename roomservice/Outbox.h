#pragma once
// The way into one network thread for what the room state has for that thread's
// connections (messages, close requests), from whichever thread holds the state lock. Entries
// are added under that lock (with the room's own when it is shared), so every connection gets
// them in the order its room made them; what gathers while the network thread is busy
// elsewhere reaches it in one post, which wakes it once for all of it. The network thread
// delivers to its own connections at once only while nothing waits here, so a direct delivery
// never overtakes a queued one.
//
// An Outlet is called on its network thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "roomservice/Connection.h"
#include "roomservice/Locking.h"

namespace qa::roomd {

// The network side of one connection.
class Outlet {
public:
    virtual ~Outlet() = default;
    virtual void deliver(Message message) = 0;
    virtual void closeWith(std::uint16_t code, const std::string& reason) = 0;
    // The heartbeat's look at the connection: pings it or drops it when it has been quiet too
    // long; false once it has ended and needs no more looking after.
    virtual bool keepAlive(std::chrono::steady_clock::time_point now) = 0;
};

namespace detail {

// A close (with its reason as the text) when closeCode is set, else a message.
struct OutEntry {
    std::shared_ptr<Outlet> to;
    Message text;
    std::uint16_t closeCode;
    void run();
};

}  // namespace detail

class Outbox {
public:
    explicit Outbox(boost::asio::io_context& network) : network_(network) {}
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // From any thread, under the state lock.
    void send(std::shared_ptr<Outlet> to, Message message) { add({std::move(to), std::move(message), 0}); }
    void close(std::shared_ptr<Outlet> to, std::uint16_t code, std::string_view reason) {
        add({std::move(to), std::make_shared<const std::string>(reason), code});
    }
    // Nothing waits to be run (or is being run) on the network thread.
    bool empty();

    boost::asio::io_context& network() { return network_; }

private:
    void add(detail::OutEntry entry);
    void drain();

    boost::asio::io_context& network_;
    Mutex mutex_;
    std::vector<detail::OutEntry> pending_ QA_GUARDED_BY(mutex_);
    bool draining_ QA_GUARDED_BY(mutex_) = false;  // a drain is posted or running
};

}  // namespace qa::roomd
