#pragma once
// The way out of the state thread. Everything the room state has for the connections of one
// network thread (messages, close requests, "your request is done") is gathered here and
// handed over in one post per batch, so a push to six members costs the state thread one
// hand-over per network thread, not one per member. The batch is posted once the state
// thread has finished what it is running now, which folds the work of every request queued
// behind it into the same batch. Entries reach each connection in the order they were added.
//
// An Outbox belongs to the state thread; an Outlet is called on its network thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "roomservice/Connection.h"

namespace qa::roomd {

// The network side of one connection.
class Outlet {
public:
    virtual ~Outlet() = default;
    virtual void deliver(Message message) = 0;
    virtual void closeWith(std::uint16_t code, const std::string& reason) = 0;
    // The state thread is done with what the connection last handed to it.
    virtual void resume() = 0;
};

class Outbox {
public:
    Outbox(boost::asio::io_context& state, boost::asio::io_context& network) : state_(state), network_(network) {}
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    void send(std::shared_ptr<Outlet> to, Message message) { add({std::move(to), std::move(message), 0, {}}); }
    void close(std::shared_ptr<Outlet> to, std::uint16_t code, std::string_view reason) {
        add({std::move(to), nullptr, code, std::string(reason)});
    }
    void resume(std::shared_ptr<Outlet> to) { add({std::move(to), nullptr, 0, {}}); }

    boost::asio::io_context& network() { return network_; }

private:
    // A message, else a close when closeCode is set, else a resume.
    struct Entry {
        std::shared_ptr<Outlet> to;
        Message message;
        std::uint16_t closeCode;
        std::string closeReason;
    };

    void add(Entry entry);
    void flush();

    boost::asio::io_context& state_;
    boost::asio::io_context& network_;
    std::vector<Entry> pending_;
    bool flushPosted_ = false;
};

}  // namespace qa::roomd
