#pragma once
// Accepts TCP connections on the listen address and starts a Doorway for each, over TLS
// when the settings name a certificate and key. Runs on the server's own thread and hands the
// connections to the network threads in turn: each is accepted straight onto the io_context
// of the Lane it is given.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "roomservice/Settings.h"

namespace qa::roomd {

struct Lane;

class Listener {
public:
    Listener(boost::asio::io_context& state, const Settings& settings, const std::vector<std::unique_ptr<Lane>>& lanes);

    // Binds and listens ("host:port", "[::1]:0"); returns the bound port. Throws
    // std::runtime_error for a bad address, a port in use or unreadable TLS files.
    std::uint16_t open(std::string_view address);
    void start();
    void stop();

private:
    void loadTls();
    boost::asio::awaitable<void> acceptLoop();

    boost::asio::io_context& io_;
    const Settings& settings_;
    const std::vector<std::unique_ptr<Lane>>& lanes_;
    std::size_t nextLane_ = 0;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::optional<boost::asio::ssl::context> tls_;
};

// Splits "host:port" ("[v6]:port" for IPv6) and resolves it for listening.
boost::asio::ip::tcp::endpoint resolveListenAddress(boost::asio::io_context& io, std::string_view address);

}  // namespace qa::roomd
