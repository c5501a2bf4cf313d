#pragma once
// The way out of the state thread towards one network thread, a Handover: what the room
// state has for that thread's connections (messages, close requests, "your request is
// done"), so a push to six members costs the state thread one hand-over per network
// thread, not one per member. Entries reach each connection in the order they were added.
//
// An Outbox belongs to the state thread; an Outlet is called on its network thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>

#include "roomservice/Connection.h"
#include "roomservice/Handover.h"

namespace qa::roomd {

// The network side of one connection.
class Outlet {
public:
    virtual ~Outlet() = default;
    virtual void deliver(Message message) = 0;
    virtual void closeWith(std::uint16_t code, const std::string& reason) = 0;
    // The state thread is done with what the connection last handed to it.
    virtual void resume() = 0;
    // The heartbeat's look at the connection: pings it or drops it when it has been quiet too
    // long; false once it has ended and needs no more looking after.
    virtual bool keepAlive(std::chrono::steady_clock::time_point now) = 0;
};

namespace detail {

// A close (with its reason as the text) when closeCode is set, else a message, else a
// resume.
struct OutEntry {
    std::shared_ptr<Outlet> to;
    Message text;
    std::uint16_t closeCode;
    void run();
};

}  // namespace detail

class Outbox {
public:
    Outbox(boost::asio::io_context& state, boost::asio::io_context& network) : out_(state, network) {}

    void send(std::shared_ptr<Outlet> to, Message message) { out_.add({std::move(to), std::move(message), 0}); }
    void close(std::shared_ptr<Outlet> to, std::uint16_t code, std::string_view reason) {
        out_.add({std::move(to), std::make_shared<const std::string>(reason), code});
    }
    void resume(std::shared_ptr<Outlet> to) { out_.add({std::move(to), nullptr, 0}); }

    boost::asio::io_context& network() { return out_.destination(); }

private:
    Handover<detail::OutEntry> out_;
};


}  // namespace qa::roomd
