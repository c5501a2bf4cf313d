#pragma once
// Inside the room client: the session state behind the RoomClient facade. It is shared with
// the transport's callbacks and every awaitable's initiator, so a late callback after the
// facade is gone finds `closed` set and does nothing. Main thread only.

#include "platform/core/RoomServiceError.h"
#include "platform/roomclient/RoomClient.h"
#include "platform/roomclient/ServerAddress.h"
#include "platform/roomclient/Transport.h"

#include <exception>
#include <functional>
#include <map>

namespace qa {

class RoomClient::Impl : public std::enable_shared_from_this<RoomClient::Impl> {
public:
    // Where the server sends the client instead (docs/protocol.md, "Cluster"): another node,
    // the ticket that lets this user in there, and the room to join once there.
    struct Move {
        std::string address;
        std::string ticket;
        std::optional<std::string> room;
    };
    // Either the body of an ok reply or the failure, with its move when the server gave one.
    struct Reply {
        const OrderedJson* body = nullptr;
        std::optional<RoomServiceError> error;
        std::optional<Move> move;
    };
    using ReplyHandler = std::function<void(const Reply&)>;
    using Finish = std::function<void(std::exception_ptr error)>;
    // Reads the body of an ok reply into the client; throws WireError when it is malformed.
    using Apply = std::function<void(Impl&, const OrderedJson& body)>;

    Impl(boost::asio::io_context& io, RoomClientSettings settings, TransportFactory makeTransport);

    CallbackAwaitable<Done> operation(std::string op, OrderedJson fields, Apply apply = nullptr);
    CallbackAwaitable<Done> connect();
    CallbackAwaitable<Done> reconnectAndRejoin();
    void close();

    boost::asio::io_context& io;
    RoomClientSettings settings;
    std::optional<Room> room;
    std::shared_ptr<Transport> transport;
    bool connected = false;
    const std::optional<std::string>& token() const { return token_; }
    bool closed = false;

    RoomClient::PlayerSignal playerJoined, playerLeft, playerActivityChanged, masterChanged;
    RoomClient::PropertiesSignal roomPropertiesChanged;
    RoomClient::PlayerPropertiesSignal playerPropertiesChanged;
    RoomClient::RemovedSignal removed;
    RoomClient::ConnectionLostSignal connectionLost;
    RoomClient::EventSignal event;
    RoomClient::WatchersSignal watchersChanged;

private:
    void request(std::string_view op, const OrderedJson& fields, ReplyHandler handler);
    void openSession(const std::optional<std::string>& resumeToken, Finish finish);
    // `ticket` set: this session follows a move, and is not moved again.
    void openSessionAt(const ServerAddress& at, const std::optional<std::string>& resumeToken,
                       const std::optional<std::string>& ticket, Finish finish);
    // Leaves this node for the move's, as the same user with the same session.
    void follow(const Move& move, Finish finish);
    // Completes `done` with the reply, read by `apply`.
    ReplyHandler settle(Apply apply, Completer<Done> done);
    void rejoin(Finish finish);
    void onMessage(const std::string& text);
    void onReply(const OrderedJson& message);
    void onTransportClosed(const std::string& reason);
    void dropTransport();

    // RoomClientPushes.cpp: each push updates the mirror, then tells the handlers.
    void onPush(const OrderedJson& message);
    void onPlayerJoined(const OrderedJson& message);
    void onPlayerLeft(const OrderedJson& message);
    void onPlayerActivity(const OrderedJson& message);
    void onRoomPropsChanged(const OrderedJson& message);
    void onPlayerPropsChanged(const OrderedJson& message);
    void onRoomFlagsChanged(const OrderedJson& message);
    void onMasterChanged(const OrderedJson& message);
    void onEvent(const OrderedJson& message);
    void onRemoved(const OrderedJson& message);
    void onWatcherJoined(const OrderedJson& message);
    void onWatcherLeft(const OrderedJson& message);
    Room& roomForPush(const char* push);
    RoomPlayer& playerForPush(const char* push, std::int32_t actorId);

    TransportFactory makeTransport_;
    std::optional<ServerAddress> address_;
    std::string addressProblem_;
    std::optional<std::string> token_;
    std::uint32_t nextId_ = 1;
    std::map<std::uint32_t, ReplyHandler> pending_;
};

std::exception_ptr clientError(int code, std::string detail);

}  // namespace qa
