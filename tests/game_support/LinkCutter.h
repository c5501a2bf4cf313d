#pragma once
// A TCP relay between one game device and the room server, on a thread of its own. cut()
// drops both sockets of every relayed connection at once, without a close frame, the way a
// lost network does; connections made afterwards are relayed again, so a device can come back.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace qa::testing {

class LinkCutter {
public:
    explicit LinkCutter(std::uint16_t serverPort);
    ~LinkCutter();
    LinkCutter(const LinkCutter&) = delete;
    LinkCutter& operator=(const LinkCutter&) = delete;

    std::uint16_t port() const { return port_; }
    // Returns once every relayed socket is closed. `stayDown`: later connections are dropped as
    // soon as they arrive, until the next cut(false).
    void cut(bool stayDown = false);

private:
    struct Link;
    void accept();

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::uint16_t serverPort_;
    std::uint16_t port_ = 0;
    std::vector<std::shared_ptr<Link>> links_;  // the relay thread's only
    bool down_ = false;                         // likewise
    std::thread thread_;
};

}  // namespace qa::testing
