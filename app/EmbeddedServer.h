#pragma once
// The room server inside the game's own process. When the configured server address is plain
// ws:// on this machine and nothing answers there, the game starts the server itself on that
// address, so one command gives a working game; a second game on the same machine finds the
// first one's server answering and joins it instead. The server runs on its own thread; the
// handle stops it when destroyed (destroy it after the device, whose client connection the
// server otherwise waits for while it closes).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace qa {

namespace roomd {
class Server;
}

class EmbeddedServer {
public:
    explicit EmbeddedServer(std::unique_ptr<roomd::Server> server, std::uint16_t port);
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The players in this server's rooms, from any thread but the server's.
    std::size_t playersInRooms() const;
    // Listens on `address` ("192.168.1.20:7350") too; throws std::runtime_error when it cannot.
    void listenAlso(const std::string& address);

private:
    std::unique_ptr<roomd::Server> server_;
    std::uint16_t port_;
};

struct EmbeddedServerRequest {
    std::string serverAddress;
    std::string appId;
    std::string appKey;
    // How long the look for a running server may take; the start-up waits for it.
    std::chrono::milliseconds probeTimeout{300};
    std::string webRoot;  // the browser client it serves; empty: where this build installs it
    // How long the quitting game waits for the other players' answers to the server's close.
    // A peer on this machine or the local network answers within milliseconds; one that does
    // not (a phone asleep, a frozen tab) must not keep the game's process alive for seconds.
    std::chrono::milliseconds stopGrace{200};
};

// Null when the address is not ws:// on loopback, when a server answers there, or when the
// embedded one cannot listen (then another process got the port first). Logs one line saying
// which of these happened on a loopback address.
std::unique_ptr<EmbeddedServer> startEmbeddedServerIfAbsent(const EmbeddedServerRequest& request);

}  // namespace qa
