#pragma once
// The game's client of the room service (docs/protocol.md). One client is one session of one
// user id: it connects, puts its player into at most one room, keeps a mirror of that room and
// reports the service's notifications. Everything runs on the io_context it is given (a
// device's main-thread context): operations complete there, handlers are called there, and no
// call ever blocks. Operations are awaitables for the game's `Task`s; a failure is thrown as
// RoomServiceError{code, detail}, with the server's codes or the client's own below.
//
// The mirror (`currentRoom()`) is updated from each notification before its handlers run, and
// from the reply that puts the player into a room before that operation completes. After a
// lost connection it keeps the last known state until an operation replaces or clears it.
//
// The client owns its connection. Destroying it closes the socket at once without a close
// frame (the server then holds the player's place for the room's player TTL) and never waits;
// operations still pending then never complete, and no handler is called any more.
// Subscriptions may outlive the client.

#include "platform/core/Task.h"
#include "platform/roomclient/PropertyMap.h"
#include "platform/roomclient/Room.h"
#include "platform/roomclient/Signal.h"
#include "platform/roomclient/Transport.h"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qa {

// Failures the client finds itself; the server's codes (4000 to 4314) pass through unchanged.
namespace client_error {
// The address is not ws:// or wss://, or plain ws:// names a host off this machine.
inline constexpr int addressRefused = 4901;
// The server could not be reached: name lookup, TCP, TLS (certificate, host name) or WebSocket.
inline constexpr int unreachable = 4902;
// No session: the client never connected, lost its connection, or was destroyed.
inline constexpr int notConnected = 4903;
// The connection ended while the operation waited for its answer.
inline constexpr int connectionLost = 4904;
// The server's answer could not be read.
inline constexpr int badReply = 4905;
// connect (or a reconnection) while a connection is open or being opened.
inline constexpr int alreadyConnected = 4906;
// The request cannot be written, e.g. a text that is not valid UTF-8.
inline constexpr int badRequest = 4907;
}  // namespace client_error

struct RoomClientSettings {
    std::string appId;
    std::string appKey;  // sent to the server only, never logged
    std::string userId;
    // The game always asks for a secure connection. Plain ws:// is refused off loopback
    // whatever this says, so turning it off never weakens anything.
    bool secure = true;
    std::string gameVersion;
    std::string serverAddress;                    // ws://host:port or wss://host:port
    std::optional<std::filesystem::path> caFile;  // else the system's certificate store
    // The token of a session this user id had in an earlier run: reconnectAndRejoin resumes
    // it without a connect of this client's own.
    std::optional<std::string> resumeToken;
};

struct RoomOptions {
    std::optional<std::int32_t> maxPlayers;  // else the service's limit
    bool visible = true;                     // found by random matching
    std::optional<bool> open;                // else the service's default (open)
    std::chrono::seconds emptyRoomTtl{0};
    std::chrono::seconds playerTtl{0};
    PropertyMap customRoomProperties;
    std::vector<std::string> lobbyKeys;
    bool fixedMaster = false;       // room flag 1: the master role stays with the creator
    bool masterOnlyUpdate = false;  // room flag 2: only the master changes properties and flags
    std::vector<std::string> expectedUserIds;
};

enum class ReceiverGroup : std::uint8_t { Others = 0, All = 1, MasterClient = 2 };

class RoomClient {
public:
    RoomClient(boost::asio::io_context& io, RoomClientSettings settings);
    // The same over connections made by `makeTransport` instead of real sockets.
    RoomClient(boost::asio::io_context& io, RoomClientSettings settings, TransportFactory makeTransport);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    const std::string& userId() const;
    bool isConnected() const;
    // The session token the server gave at connect (or the one to resume), kept to come back.
    const std::optional<std::string>& sessionToken() const;
    // The room the player is in, or null.
    const Room* currentRoom() const;

    CallbackAwaitable<Done> connect();
    CallbackAwaitable<Done> createRoom(std::string name, RoomOptions options);
    CallbackAwaitable<Done> joinRoom(std::string name);
    CallbackAwaitable<Done> joinRandomRoom(PropertyMap match);
    CallbackAwaitable<Done> leaveRoom();
    // Resumes the session with the token the server gave at connect, over a new connection when
    // the old one is lost, and takes the held place in the room again.
    CallbackAwaitable<Done> reconnectAndRejoin();
    // Sees the room as a watcher (a shared screen): no place, no properties, no writes. The
    // mirror holds the room as for a player, with `watching()` true; leaveRoom() ends it.
    CallbackAwaitable<Done> watchRoom(std::string name);
    // The master sends a watcher away.
    CallbackAwaitable<Done> dismissWatcher(std::int32_t watcherId);
    CallbackAwaitable<Done> setRoomProperties(PropertyMap changes);
    CallbackAwaitable<Done> setPlayerProperties(PropertyMap changes);
    CallbackAwaitable<Done> setRoomOpen(bool open);
    CallbackAwaitable<Done> setRoomVisible(bool visible);
    CallbackAwaitable<Done> setRoomMaxPlayers(std::int32_t maxPlayers);
    CallbackAwaitable<Done> sendEvent(std::uint8_t code, PropertyMap payload, ReceiverGroup receivers);
    CallbackAwaitable<Done> sendEvent(std::uint8_t code, PropertyMap payload, std::vector<std::int32_t> targetActorIds);

    using PlayerSignal = Signal<RoomPlayer>;
    using PropertiesSignal = Signal<PropertyMap>;
    using PlayerPropertiesSignal = Signal<RoomPlayer, PropertyMap>;
    using RemovedSignal = Signal<int, std::string>;                       // the service's code and reason
    using ConnectionLostSignal = Signal<std::string>;                     // why it ended, for the log
    using EventSignal = Signal<std::uint8_t, PropertyMap, std::int32_t>;  // code, payload, sender

    Subscription onPlayerJoined(PlayerSignal::Handler handler);
    Subscription onPlayerLeft(PlayerSignal::Handler handler);                 // the player as he was
    Subscription onRoomPropertiesChanged(PropertiesSignal::Handler handler);  // the keys written
    Subscription onPlayerPropertiesChanged(PlayerPropertiesSignal::Handler handler);
    Subscription onPlayerActivityChanged(PlayerSignal::Handler handler);
    // The service passed the master role on (the master left for good); the new master.
    Subscription onMasterChanged(PlayerSignal::Handler handler);
    Subscription onRemoved(RemovedSignal::Handler handler);
    // Once per connection that was open: the socket ended, the server stopped or closed it.
    Subscription onConnectionLost(ConnectionLostSignal::Handler handler);
    Subscription onEvent(EventSignal::Handler handler);
    // A watcher came or went; the mirror's list is already current.
    using WatchersSignal = Signal<>;
    Subscription onWatchersChanged(WatchersSignal::Handler handler);

    class Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace qa
