#pragma once
// The room server as a library: the game starts one inside its own process, tests start one
// on 127.0.0.1:0, and qagame-roomd wraps one in a command. The connections live on
// `threads` network threads; each runs its own connections' requests against the room state,
// which one lock guards, and what a request has for a connection of another thread goes
// there in that thread's Outbox. start() launches the server's own thread too, which accepts,
// sweeps and stops (with one thread, the connections live on it). The public calls below may
// come from any other thread.

#include <cstdint>
#include <memory>
#include <string_view>

#include "roomservice/Clock.h"
#include "roomservice/HttpRoutes.h"
#include "roomservice/Settings.h"

namespace qa::roomd {

class Server {
public:
    explicit Server(Settings settings, std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on `address` ("127.0.0.1:0" for an ephemeral port) and starts the server's
    // threads; returns the bound port. Throws std::runtime_error when it cannot listen, or
    // when this server has been started before.
    std::uint16_t start(std::string_view address);
    // Listens on `address` too, the same way (the same TLS, if any), while the server runs;
    // returns the bound port. Throws std::runtime_error when it cannot listen there.
    std::uint16_t listenAlso(std::string_view address);
    // Tells every room member, closes every connection cleanly (bounded wait) and joins the
    // threads. Safe to call twice, and called by the destructor.
    void stop();
    // Runs the TTL checks now and waits for them: with a ManualClock, advance it, then sweep.
    // The message-rate window (messages_per_second) also follows that clock, so a test that
    // sends many messages on one connection without advancing it should raise the limit.
    void sweep();
    // The node's figures in Prometheus text, and its health ("ok", then the directory's state
    // when it is a member of a cluster); both from any thread, without waiting.
    std::string metricsText() const;
    std::string healthText() const;
    // What plain HTTP requests are answered with: the web root's files, and routes added
    // here before start().
    HttpRoutes& routes();
    // How many connections are open (handshake done).
    std::size_t connectionCount();
    // How many places the rooms hold.
    std::size_t memberCount();
    // How many sessions (one per accepted socket) are still in memory, on any thread; with
    // no client left it falls to 0, else a session outlived its connection.
    std::size_t liveSessions() const;

private:
    void addOperatorRoutes();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qa::roomd
