/*
 * Looks for a room server on the configured loopback address and, when nothing accepts a
 * connection there, starts one in this process. The probe blocks its caller on a private
 * io_context that lives only for that call. The same parsed address then serves as the listen
 * address, so clients need no second setting. An exception while the server is built or started is
 * logged and turned into a null handle.
 */
#include "app/EmbeddedServer.h"

#include "platform/core/Log.h"
#include "platform/roomclient/ServerAddress.h"
#include "roomservice/Server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

namespace qa {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// True when something accepts a TCP connection at host:port within `timeout`.
bool somethingAnswers(const ServerAddress& address, std::chrono::milliseconds timeout) {
    asio::io_context io;
    boost::system::error_code ec;
    const auto found = tcp::resolver(io).resolve(address.host, std::to_string(address.port), ec);
    if (ec) return false;
    bool answered = false;
    for (const auto& entry : found) {
        // A host name can resolve to several endpoints; one that is not loopback is passed over
        // without a connection attempt.
        if (!entry.endpoint().address().is_loopback()) continue;
        tcp::socket socket(io);
        asio::steady_timer deadline(io, timeout);
        socket.async_connect(entry.endpoint(), [&](boost::system::error_code e) {
            answered = answered || !e;
            // Ends the timer's wait, so run() returns as soon as the connect finishes instead of
            // lasting the whole timeout.
            deadline.cancel();
        });
        deadline.async_wait([&](boost::system::error_code e) {
            // A cancelled wait arrives with an error and leaves the socket alone. On a real
            // expiry, closing the socket aborts the pending connect, which lets run() return.
            if (!e) socket.close();
        });
        io.run();
        // run() leaves the context stopped once its work is done; without this the next endpoint's
        // run() would return at once.
        io.restart();
        if (answered) return true;
    }
    return false;
}

std::string listenAddress(const ServerAddress& address) {
    // A colon in the host marks an IPv6 literal, which needs brackets: "::1" with port 7350
    // becomes "[::1]:7350".
    const bool v6 = address.host.find(':') != std::string::npos;
    return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

}  // namespace

EmbeddedServer::EmbeddedServer(std::unique_ptr<roomd::Server> server, std::uint16_t port)
    : server_(std::move(server)), port_(port) {}

// Defined here because unique_ptr's deleter needs the complete roomd::Server, which the header
// only declares.
EmbeddedServer::~EmbeddedServer() = default;

std::size_t EmbeddedServer::playersInRooms() const { return server_->memberCount(); }
void EmbeddedServer::listenAlso(const std::string& address) { server_->listenAlso(address); }

std::unique_ptr<EmbeddedServer> startEmbeddedServerIfAbsent(const EmbeddedServerRequest& request) {
    const auto address = ServerAddress::parse(request.serverAddress);
    if (!address || address->secure || !address->isLoopback()) return nullptr;
    if (somethingAnswers(*address, request.probeTimeout)) {
        log().info("room server answering at {}: joining it", request.serverAddress);
        return nullptr;
    }
    roomd::Settings settings;
    settings.appId = request.appId;
    settings.appKey = request.appKey;
    settings.listen = listenAddress(*address);
    settings.timeouts.stop = request.stopGrace;
    // A party's own server: a room server's default of 10,000 connections would make it refuse
    // to start where the process may open fewer descriptors (a hard limit of 4096 is common),
    // and no living room needs more than this.
    settings.limits.maxConnections = 512;
    if (!request.webRoot.empty()) settings.webRoot = request.webRoot;
    try {
        auto server = std::make_unique<roomd::Server>(settings);
        // Started before it is wrapped, so a handle exists only for a server whose start()
        // returned.
        const auto port = server->start(settings.listen);
        log().info("no room server at {}: started one inside the game", request.serverAddress);
        return std::make_unique<EmbeddedServer>(std::move(server), port);
    } catch (const std::exception& e) {
        log().error("no room server at {} and none could be started here: {}", request.serverAddress, e.what());
        return nullptr;
    }
}

}  // namespace qa
