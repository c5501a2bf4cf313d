#pragma once
// One WebSocket connection to the room server, plain (ws://, loopback only) or TLS (wss://,
// certificate and host name checked against the system store or a given CA file). Everything
// runs on the io_context it is given, so every callback runs on that context's thread.
//
// Opening resolves, connects, does the TLS and WebSocket handshakes, then reads messages until
// the connection ends. Writes are queued, one in flight. `onClosed` is called once when an open
// connection ends for any reason; `close()` ends it quietly, without a close frame and without
// any further callback, and never waits. The pending handlers keep the transport alive until
// they have run, so dropping the last owner is always safe.

#include "platform/roomclient/ServerAddress.h"

#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qa {

class Transport {
public:
    struct Callbacks {
        std::function<void(std::string text)> onMessage;
        std::function<void(std::string reason)> onClosed;
    };
    // Called once: with no text when the connection is open, else with the reason it is not.
    using OpenHandler = std::function<void(std::optional<std::string> failure)>;

    virtual ~Transport() = default;
    virtual void open(OpenHandler done) = 0;
    virtual void send(std::string text) = 0;
    virtual void close() = 0;

    // Whether plain ws:// may carry the application key to `address`: only to this machine on the
    // desktop; in a page also to the host that served the page over plain http, which has
    // already seen everything the page holds.
    static bool allowsPlain(const ServerAddress& address);

    // Throws std::runtime_error when the TLS settings cannot be used (an unreadable CA file).
    static std::shared_ptr<Transport> make(boost::asio::io_context& io, const ServerAddress& address,
                                           const std::optional<std::filesystem::path>& caFile, Callbacks callbacks);
};

// Makes the transport of each connection a client opens: Transport::make, or a stand-in that
// plays the server's side without sockets.
using TransportFactory = std::function<std::shared_ptr<Transport>(
    boost::asio::io_context& io, const ServerAddress& address, const std::optional<std::filesystem::path>& caFile,
    Transport::Callbacks callbacks)>;

}  // namespace qa
