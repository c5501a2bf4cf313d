/*
 * Opens the listening socket and runs one coroutine that accepts connections and gives them to the
 * lanes in rotation. open() must succeed before start(), since it readies the acceptor and, when a
 * certificate is set, the TLS context that acceptLoop() shares among its connections. Setup errors
 * throw to the caller, while a failed accept is logged and retried. The loop runs on the server's
 * own io_context, but each new socket belongs to its lane's, so a Doorway is started by a post to
 * that lane. stop() ends the loop by closing the acceptor.
 */
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without including it

#include "roomservice/Listener.h"

#include <fstream>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "roomservice/Doorway.h"
#include "roomservice/Log.h"

namespace qa::roomd {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

std::string endpointText(const TcpSocket& socket) {
    boost::system::error_code ec;
    auto ep = socket.remote_endpoint(ec);
    // A peer may already be gone right after the accept; then the query fails and the connection
    // keeps a placeholder name.
    return ec ? std::string("unknown peer") : fmt::format("{}:{}", ep.address().to_string(), ep.port());
}

void logFailure(std::exception_ptr error) {
    if (!error) {
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log().error("{}", e.what());
    }
}

}  // namespace

tcp::endpoint resolveListenAddress(asio::io_context& io, std::string_view address) {
    // Searching from the end keeps the colons of an IPv6 address in the host: "[::1]:0" splits
    // into "[::1]" and "0". The brackets come off below because the resolver takes the bare
    // address.
    auto colon = address.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == address.size()) {
        throw std::runtime_error(fmt::format("listen address '{}' needs the form host:port", address));
    }
    std::string host(address.substr(0, colon));
    std::string port(address.substr(colon + 1));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    boost::system::error_code ec;
    tcp::resolver resolver(io);
    // With passive an empty host, as in ":8080", means every local address; numeric_service
    // refuses a service name in place of a port number. Of several results the first is used.
    auto results = resolver.resolve(host, port, tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || results.empty()) {
        throw std::runtime_error(fmt::format("listen address '{}': {}", address, ec ? ec.message() : "not found"));
    }
    return results.begin()->endpoint();
}

Listener::Listener(asio::io_context& state, const Settings& settings, const std::vector<std::unique_ptr<Lane>>& lanes)
    : io_(state), settings_(settings), lanes_(lanes), acceptor_(state) {}

void Listener::loadTls() {
    // Opening the files first gives a missing or unreadable one its own message, so the errors
    // further down speak of the contents.
    for (const std::string& file : {settings_.tlsCert, settings_.tlsKey}) {
        if (!std::ifstream(file).good()) {
            throw std::runtime_error(fmt::format("cannot read TLS file {}", file));
        }
    }
    tls_.emplace(asio::ssl::context::tls_server);
    boost::system::error_code ec;
    tls_->use_certificate_chain_file(settings_.tlsCert, ec);
    if (ec) {
        throw std::runtime_error(fmt::format("{} is not a PEM certificate chain", settings_.tlsCert));
    }
    // The certificate goes in first because OpenSSL compares the key with the one already loaded,
    // so a key of another certificate fails here too.
    tls_->use_private_key_file(settings_.tlsKey, asio::ssl::context::pem, ec);
    if (ec) {
        throw std::runtime_error(
            fmt::format("{} is not the PEM private key of {}", settings_.tlsKey, settings_.tlsCert));
    }
}

std::uint16_t Listener::open(std::string_view address) {
    if (!settings_.tlsCert.empty()) {
        loadTls();
    }
    tcp::endpoint endpoint = resolveListenAddress(io_, address);
    boost::system::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) {
        // Must precede bind(): it lets a restarted server take its port again while old
        // connections linger in TIME_WAIT.
        acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
        acceptor_.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        throw std::runtime_error(fmt::format("cannot listen on {}: {}", address, ec.message()));
    }
    // For port 0 the system picks a free one, so the number is read back from the socket.
    auto bound = acceptor_.local_endpoint();
    log().info("listening on {}:{}{}", bound.address().to_string(), bound.port(), tls_ ? " (TLS)" : "");
    return bound.port();
}

void Listener::start() { asio::co_spawn(io_, acceptLoop(), logFailure); }

void Listener::stop() {
    boost::system::error_code ec;
    acceptor_.close(ec);
}

asio::awaitable<void> Listener::acceptLoop() {
    for (;;) {
        boost::system::error_code ec;
        // The lane is chosen before the wait because the socket is created on its io_context. With
        // three lanes the turns go 0, 1, 2, 0, and a failed accept uses up its turn as well. There
        // must be at least one lane.
        Lane& lane = *lanes_[nextLane_];
        nextLane_ = (nextLane_ + 1) % lanes_.size();
        TcpSocket socket =
            co_await acceptor_.async_accept(lane.network(), asio::redirect_error(asio::use_awaitable, ec));
        // Closing aborts a waiting accept, but one that had just completed reports success; the
        // second test ends the loop then too. It also catches a stop() made during the pause
        // below.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) {
            co_return;
        }
        if (ec) {
            // Out of descriptors and the like: say so and keep serving the others.
            log().warn("accept failed: {}", ec.message());
            // Running out of descriptors would fail again at once, so the wait keeps the loop from
            // spinning.
            asio::steady_timer pause(io_, std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        // Small replies and pushes must not wait for the peer's delayed acknowledgement.
        socket.set_option(tcp::no_delay(true), ec);
        // Read before the socket is moved into the Doorway, after which it has no peer to ask.
        std::string peer = endpointText(socket);
        if (tls_) {
            auto door =
                std::make_shared<Doorway<TlsSocket>>(lane, peer, TlsSocket(tcp::socket(std::move(socket)), *tls_));
            // This coroutine is not on the lane's thread, so start() is posted there; the captured
            // pointer keeps the Doorway alive until it runs.
            asio::post(lane.network(), [door] { door->start(); });
        } else {
            auto door = std::make_shared<Doorway<TcpSocket>>(lane, peer, std::move(socket));
            asio::post(lane.network(), [door] { door->start(); });
        }
    }
}

}  // namespace qa::roomd
