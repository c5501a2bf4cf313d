#pragma once
// Keeps the connections of one network thread alive, or notices that they are not: a quiet
// connection gets a ping once half the idle timeout has passed, and one that stays silent
// (no frame, no pong) for the whole idle timeout is dropped as lost. One timer per thread
// looks at all of its connections, so an idle connection holds no timer of its own. Called
// on its network thread only.

#include <chrono>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace qa::roomd {

class Outlet;

class Heartbeat {
public:
    using time_point = std::chrono::steady_clock::time_point;

    Heartbeat(boost::asio::io_context& network, std::chrono::milliseconds idle);
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    // Looks after `outlet` from now on, until its keepAlive() says it has ended.
    void watch(std::weak_ptr<Outlet> outlet);

    std::chrono::milliseconds idle() const { return idle_; }

private:
    void schedule();
    void beat();

    boost::asio::steady_timer timer_;
    std::chrono::milliseconds idle_;
    std::vector<std::weak_ptr<Outlet>> watched_;
    bool scheduled_ = false;
};

}  // namespace qa::roomd
