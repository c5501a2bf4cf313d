/*
 * Runs a session with the room server over one transport at a time and turns replies into
 * completed operations and changes to the room mirror. An operation goes through request(), which
 * files a handler in pending_ under a new id and sends the text. onMessage() sorts what comes in,
 * and onReply() finds that handler and calls it. Opening a session sets transport first and
 * connected only after the connect reply, and operations need connected. When a 4320 reply carries
 * a usable move, follow() opens the session again at another node. The public class at the end
 * forwards to Impl.
 */
#include "platform/roomclient/RoomClientImpl.h"

#include "platform/core/Log.h"
#include "platform/core/LogText.h"
#include "platform/core/RoomServiceError.h"
#include "platform/core/Utf8.h"

#include <limits>

namespace qa {
namespace {

using Reply = RoomClient::Impl::Reply;
using Finish = RoomClient::Impl::Finish;

// The server's answer to a rejoin when it holds no place for the player any more.
constexpr int noPlaceHeld = 4204;
// The room or the session lives on another node of the server's cluster.
constexpr int moved = 4320;

// The move of a 4320 reply; none when it is missing or unreadable (the reply then stays an
// ordinary error).
std::optional<RoomClient::Impl::Move> moveOf(const OrderedJson& message) {
    const auto it = message.find("move");
    if (wireInt(message, "code") != moved || it == message.end() || !it->is_object()) return std::nullopt;
    try {
        RoomClient::Impl::Move move{wireText(*it, "address"), wireText(*it, "ticket"), std::nullopt};
        // Whether a room is named decides who follows the move: operation() acts only on a move
        // with a room, openSessionAt() only on one without. A join answered by a move without a
        // room ends as the plain 4320 error.
        if (it->contains("room")) move.room = wireText(*it, "room");
        return move;
    } catch (const WireError& e) {
        log().error("the room server sent a move the client cannot read: {}", e.what());
        return std::nullopt;
    }
}

// Connects the session steps, which report through an exception_ptr, to an awaitable. A null
// pointer means success.
Finish completing(Completer<Done> done) {
    return [done](std::exception_ptr error) {
        if (error) {
            done.fail(error);
        } else {
            done.succeed(Done{});
        }
    };
}

// Keeps a log line short when the server sends something unreadable and large.
std::string clip(const std::string& text) {
    auto head = utf8::truncate(text, 200);
    return head.size() == text.size() ? text : head + "...";
}

void enterRoom(RoomClient::Impl& client, const OrderedJson& body) {
    // No watcher id is passed, so the snapshot must list the own actor. Watching has its own apply
    // step in watchRoom().
    client.room = roomFromWire(wireField(body, "room"));
}

OrderedJson optionsToJson(const RoomOptions& options) {
    OrderedJson out = OrderedJson::object();
    // An unset optional is left out of the object rather than sent as null, which leaves the
    // choice to the server.
    if (options.maxPlayers) out["maxPlayers"] = *options.maxPlayers;
    out["visible"] = options.visible;
    if (options.open) out["open"] = *options.open;
    // Both TTLs travel as a count of seconds: a playerTtl of five minutes is sent as 300.
    out["emptyRoomTtl"] = options.emptyRoomTtl.count();
    out["playerTtl"] = options.playerTtl.count();
    out["props"] = toJson(options.customRoomProperties);
    out["lobbyKeys"] = options.lobbyKeys;
    out["fixedMaster"] = options.fixedMaster;
    out["masterOnly"] = options.masterOnlyUpdate;
    out["expectedUsers"] = options.expectedUserIds;
    return out;
}

}  // namespace

std::exception_ptr clientError(int code, std::string detail) {
    return std::make_exception_ptr(RoomServiceError(code, std::move(detail)));
}

RoomClient::Impl::Impl(boost::asio::io_context& context, RoomClientSettings clientSettings,
                       TransportFactory makeTransport)
    : io(context), settings(std::move(clientSettings)), makeTransport_(std::move(makeTransport)) {
    // Taking the token over here lets reconnectAndRejoin() work on a client that has not connected
    // yet.
    token_ = settings.resumeToken;
    // A refused address is not reported here. address_ stays empty and addressProblem_ keeps the
    // reason until openSession() fails with addressRefused.
    address_ = ServerAddress::parse(settings.serverAddress, &addressProblem_);
    if (address_ && !address_->secure && !Transport::allowsPlain(*address_)) {
        // The text uses address_->host, so it must be built before the reset below.
        addressProblem_ =
            "plain ws:// is allowed only to this machine (127.0.0.1, ::1, localhost); use wss:// for " + address_->host;
        address_.reset();
    }
}

CallbackAwaitable<Done> RoomClient::Impl::operation(std::string op, OrderedJson fields, Apply apply) {
    return CallbackAwaitable<Done>([self = shared_from_this(), op = std::move(op), fields = std::move(fields),
                                    apply = std::move(apply)](Completer<Done> done) {
        if (self->closed) return done.fail(clientError(client_error::notConnected, "the client was closed"));
        if (!self->connected)
            return done.fail(clientError(client_error::notConnected, "not connected to the room server"));
        // The handler ends up in pending_, which the client itself owns. It therefore captures a
        // raw pointer, since a shared_ptr would form a cycle that keeps the client alive.
        Impl* impl = self.get();
        const bool joining = op == "join" || op == "joinRandom" || op == "watch";
        // A move names the room, so a random join goes on as a plain one: "joinRandom" answered
        // with a move to room X becomes "join" with the name X. A watcher must go on as a watcher,
        // or he would take a place in the room.
        const std::string then = op == "watch" ? "watch" : "join";
        self->request(op, fields, [impl, apply, done, joining, then](const Reply& reply) {
            if (!joining || !reply.move || !reply.move->room) return impl->settle(apply, done)(reply);
            // The room lives on another node: go there, then join it as if it had been here.
            const std::string target = *reply.move->room;
            // target is a copy because the reply is gone by the time the new session is open. The
            // second request ends in settle(), so another move in its answer is not followed and
            // fails the operation.
            impl->follow(*reply.move, [impl, apply, done, target, then](std::exception_ptr error) {
                if (error) return done.fail(error);
                impl->request(then, {{"name", target}}, impl->settle(apply, done));
            });
        });
    });
}

// Builds the last handler of an operation: an error reply fails it, otherwise apply changes the
// mirror first and the awaitable succeeds after that. Reading reply.body relies on the rule, kept
// by onReply(), that a reply without an error has a body.
RoomClient::Impl::ReplyHandler RoomClient::Impl::settle(Apply apply, Completer<Done> done) {
    return [this, apply, done](const Reply& reply) {
        if (reply.error) return done.fail(std::make_exception_ptr(*reply.error));
        try {
            if (apply) apply(*this, *reply.body);
        } catch (const WireError& e) {
            // The server has already answered ok at this point, so badReply does not mean that the
            // operation had no effect there.
            return done.fail(clientError(client_error::badReply, e.what()));
        }
        done.succeed(Done{});
    };
}

void RoomClient::Impl::follow(const Move& move, Finish finish) {
    std::string problem;
    auto to = ServerAddress::parse(move.address, &problem);
    if (to && address_ && address_->secure && !to->secure) {
        problem = "it would give up wss:// for plain ws://";
        to.reset();
    } else if (to && !to->secure && !to->isLoopback()) {
        problem = "plain ws:// is allowed only to this machine";
        to.reset();
    }
    if (!to)
        return finish(clientError(client_error::badReply, "the room server moved the client to " + move.address +
                                                              ", which it refuses: " + problem));
    log().info("the room server moves the client to {}", move.address);
    dropTransport();
    // The old connection can bring no more replies, so the other waiting requests are failed. The
    // request that was answered with the move is not among them, because onReply() erased it
    // before calling its handler. The exchange empties pending_ first, so the loop walks a map
    // that the handlers cannot change.
    for (auto& [id, handler] : std::exchange(pending_, {})) {
        handler({nullptr, RoomServiceError(client_error::connectionLost, "the client moved to another node"),
                 std::nullopt});
    }
    // address_ keeps the configured server, so a later connect() or reconnectAndRejoin() starts
    // there again and not at this node.
    openSessionAt(*to, token_, move.ticket, std::move(finish));
}

CallbackAwaitable<Done> RoomClient::Impl::connect() {
    return CallbackAwaitable<Done>([self = shared_from_this()](Completer<Done> done) {
        if (self->closed) return done.fail(clientError(client_error::notConnected, "the client was closed"));
        self->openSession(std::nullopt, completing(done));
    });
}

CallbackAwaitable<Done> RoomClient::Impl::reconnectAndRejoin() {
    return CallbackAwaitable<Done>([self = shared_from_this()](Completer<Done> done) {
        auto finish = completing(done);
        if (self->closed) return finish(clientError(client_error::notConnected, "the client was closed"));
        // A live session needs only the rejoin request. A lost one is opened again with the token
        // first, and without a token there is nothing to resume. If an opening is already under
        // way, openSession() answers alreadyConnected.
        if (self->connected) return self->rejoin(finish);
        if (!self->token_) {
            return finish(clientError(client_error::notConnected, "no session to resume: this client never connected"));
        }
        Impl* impl = self.get();
        self->openSession(self->token_, [impl, finish](std::exception_ptr error) {
            if (error) return finish(error);
            impl->rejoin(finish);
        });
    });
}

void RoomClient::Impl::openSession(const std::optional<std::string>& resumeToken, Finish finish) {
    // transport is set from the start of an opening, connected only at its end. Testing transport
    // therefore also refuses a second attempt made in between.
    if (transport) {
        return finish(clientError(client_error::alreadyConnected,
                                  connected ? "already connected" : "a connection is being opened"));
    }
    if (!address_) return finish(clientError(client_error::addressRefused, addressProblem_));
    openSessionAt(*address_, resumeToken, std::nullopt, std::move(finish));
}

void RoomClient::Impl::openSessionAt(const ServerAddress& at, const std::optional<std::string>& resumeToken,
                                     const std::optional<std::string>& ticket, Finish finish) {
    // The client owns the transport, so the callbacks hold only a weak pointer. They do not keep
    // the client alive, and one that arrives after its end does nothing.
    std::weak_ptr<Impl> weak = shared_from_this();
    Transport::Callbacks callbacks{[weak](std::string text) {
                                       if (auto self = weak.lock()) self->onMessage(text);
                                   },
                                   [weak](std::string reason) {
                                       if (auto self = weak.lock()) self->onTransportClosed(reason);
                                   }};
    try {
        // If the factory throws, transport is still empty, because openSession() checks that and
        // follow() drops the old one. A new attempt is then possible.
        transport = makeTransport_(io, at, settings.caFile, std::move(callbacks));
    } catch (const std::exception& e) {
        return finish(clientError(client_error::unreachable, e.what()));
    }
    // Marks which transport this attempt belongs to. The pointer is only compared, never
    // dereferenced, so a late result cannot act on a transport that has taken its place.
    Transport* opening = transport.get();
    transport->open([weak, opening, resumeToken, ticket, finish](std::optional<std::string> failure) {
        auto self = weak.lock();
        if (!self || self->closed || self->transport.get() != opening) return;
        if (failure) {
            self->transport.reset();
            return finish(clientError(client_error::unreachable, *failure));
        }
        OrderedJson fields = {{"appId", self->settings.appId},
                              {"appKey", self->settings.appKey},
                              {"userId", self->settings.userId},
                              {"gameVersion", self->settings.gameVersion}};
        if (resumeToken) fields["token"] = *resumeToken;
        if (ticket) fields["ticket"] = *ticket;
        Impl* impl = self.get();
        // A ticket means that this opening already follows a move. Another move is then treated as
        // the error it came with, so two nodes that point at each other cannot send the client
        // back and forth.
        const bool mayMove = !ticket;
        self->request("connect", std::move(fields), [impl, opening, finish, mayMove](const Reply& reply) {
            // The session lives on another node: resume it there.
            if (mayMove && reply.move && !reply.move->room) return impl->follow(*reply.move, finish);
            std::exception_ptr error = reply.error ? std::make_exception_ptr(*reply.error) : nullptr;
            if (!error) {
                try {
                    // The token is what a later reconnectAndRejoin() or follow() presents. Without
                    // a readable one the connect counts as failed, even though the server said ok.
                    impl->token_ = wireText(*reply.body, "token");
                } catch (const WireError& e) {
                    error = clientError(client_error::badReply, e.what());
                }
            }
            if (error) {
                // If the error is a lost connection, onTransportClosed() has already cleared
                // transport, and a newer one may have been opened since. Only this attempt's own
                // transport may be dropped.
                if (impl->transport.get() == opening) impl->dropTransport();
                return finish(error);
            }
            // This must come before finish, which may go straight on with an operation that is
            // refused while connected is false.
            impl->connected = true;
            log().info("connected to the room server {} as {}", logText(impl->settings.serverAddress),
                       logText(impl->settings.userId));
            finish(nullptr);
        });
    });
}

void RoomClient::Impl::rejoin(Finish finish) {
    request("rejoin", OrderedJson::object(), [this, finish](const Reply& reply) {
        if (reply.error) {
            // Only this code says that the place is gone, so only it clears the mirror. After any
            // other failure the last known room stays.
            if (reply.error->code() == noPlaceHeld) room.reset();
            return finish(std::make_exception_ptr(*reply.error));
        }
        try {
            enterRoom(*this, *reply.body);
        } catch (const WireError& e) {
            return finish(clientError(client_error::badReply, e.what()));
        }
        finish(nullptr);
    });
}

// Needs a transport, which callers ensure by checking connected or by having just opened one. The
// handler may run before this returns, when the message cannot be written as text.
void RoomClient::Impl::request(std::string_view op, const OrderedJson& fields, ReplyHandler handler) {
    const std::uint32_t id = nextId_;
    // Ids stay within the signed 32-bit range because onReply() reads them back with
    // int32FromJson(): 2147483647 is followed by 1.
    nextId_ = nextId_ == std::numeric_limits<std::int32_t>::max() ? 1 : nextId_ + 1;
    OrderedJson message = {{"id", id}, {"op", op}};
    // Fields are written after id and op and would replace them, so no operation may use those two
    // names for a field.
    for (const auto& [key, value] : fields.items()) message[key] = value;
    std::string text;
    try {
        text = message.dump();
    } catch (const OrderedJson::exception& e) {
        // Texts must be UTF-8; a broken one is refused here rather than mangled on the wire.
        return handler(
            {nullptr, RoomServiceError(client_error::badRequest, std::string(op) + ": " + e.what()), std::nullopt});
    }
    // The handler is filed before the text is sent, so a reply finds it however soon it comes.
    pending_.emplace(id, std::move(handler));
    transport->send(std::move(text));
}

void RoomClient::Impl::onMessage(const std::string& text) {
    // With exceptions turned off, parse returns a discarded value for broken JSON. Such a text is
    // logged and the connection goes on.
    const auto message = OrderedJson::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        log().error("the room server sent a message that is not a JSON object: {}", clip(text));
        return;
    }
    try {
        if (message.contains("push")) {
            onPush(message);
        } else {
            onReply(message);
        }
    } catch (const WireError& e) {
        log().error("the room server sent a message the client cannot read ({}): {}", e.what(), clip(text));
    } catch (const std::exception& e) {
        // A handler's failure must not end the connection or the frame that polled it.
        log().error("a room notification handler failed: {}", e.what());
    }
}

void RoomClient::Impl::onReply(const OrderedJson& message) {
    const auto& idField = wireField(message, "id");
    // A null id cannot be matched to a pending request, so all that can be done is to log the
    // reason.
    if (idField.is_null()) {
        const auto error = message.find("error");
        log().error("the room server could not read a request: {}",
                    error == message.end() ? std::string("(no reason given)") : jsonForMessage(*error));
        return;
    }
    const auto id = int32FromJson(idField);
    // A negative id finds nothing: -1 becomes 4294967295, which is above the largest id that
    // request() hands out.
    auto it = id ? pending_.find(static_cast<std::uint32_t>(*id)) : pending_.end();
    if (it == pending_.end()) throw WireError("a reply to no pending request");

    Reply reply;
    // The waiting request is known from here on, so an unreadable reply is handed to it as
    // badReply. Throwing to onMessage() would only log the problem and leave the operation
    // waiting.
    try {
        if (wireBool(message, "ok")) {
            reply.body = &message;
        } else {
            reply.error.emplace(wireInt(message, "code"), wireText(message, "error"));
            // The error is set before the move, so a reply with a move has an error too, and a
            // handler that ignores the move still fails.
            reply.move = moveOf(message);
        }
    } catch (const WireError& e) {
        reply.error.emplace(client_error::badReply, e.what());
    }
    // The handler is taken out and its entry erased before the call, because it may send a
    // request, follow a move or close the client, and each of these changes pending_.
    auto handler = std::move(it->second);
    pending_.erase(it);
    handler(reply);
}

void RoomClient::Impl::onTransportClosed(const std::string& reason) {
    transport.reset();
    const bool wasConnected = std::exchange(connected, false);
    // The old requests are set aside before anybody is told. A connectionLost handler may connect
    // again at once, and its new request then lands in an empty pending_ instead of failing with
    // the old ones.
    auto orphaned = std::exchange(pending_, {});
    // A connection that ends before its connect reply is not announced. The handler of the connect
    // request reports that failure in the loop below.
    if (wasConnected) {
        log().info("the connection to the room server ended: {}", reason);
        connectionLost.emit(reason);
    }
    for (auto& [id, handler] : orphaned) {
        // A subscriber or an earlier handler may have destroyed the client, and the remaining
        // operations then stay uncompleted. The transport callback holds a shared_ptr during this
        // call, so reading closed is still valid.
        if (closed) return;
        handler({nullptr,
                 RoomServiceError(client_error::connectionLost, "the connection to the room server ended: " + reason),
                 std::nullopt});
    }
}

// Leaves pending_ to the caller: follow() fails the waiting requests, while close() has discarded
// them beforehand.
void RoomClient::Impl::dropTransport() {
    if (transport) transport->close();
    transport.reset();
    connected = false;
}

void RoomClient::Impl::close() {
    if (closed) return;
    // Set first, so that whatever runs during the teardown already sees a closed client. Clearing
    // pending_ destroys the handlers without calling them.
    closed = true;
    pending_.clear();
    for (auto* signal : {&playerJoined, &playerLeft, &playerActivityChanged, &masterChanged}) signal->clear();
    roomPropertiesChanged.clear();
    playerPropertiesChanged.clear();
    removed.clear();
    connectionLost.clear();
    event.clear();
    dropTransport();
}

// The facade.

RoomClient::RoomClient(boost::asio::io_context& io, RoomClientSettings settings)
    : RoomClient(io, std::move(settings), &Transport::make) {}

RoomClient::RoomClient(boost::asio::io_context& io, RoomClientSettings settings, TransportFactory makeTransport)
    : impl_(std::make_shared<Impl>(io, std::move(settings), std::move(makeTransport))) {}

// Releasing impl_ alone would not be enough, because an awaitable may still share the Impl. The
// explicit close ends the connection now.
RoomClient::~RoomClient() { impl_->close(); }

const std::string& RoomClient::userId() const { return impl_->settings.userId; }
bool RoomClient::isConnected() const { return impl_->connected; }
const std::optional<std::string>& RoomClient::sessionToken() const { return impl_->token(); }
// The pointer leads into the client's own mirror. It must not be kept across a leave or a rejoin,
// since either can clear the room.
const Room* RoomClient::currentRoom() const { return impl_->room ? &*impl_->room : nullptr; }

CallbackAwaitable<Done> RoomClient::connect() { return impl_->connect(); }

CallbackAwaitable<Done> RoomClient::createRoom(std::string name, RoomOptions options) {
    return impl_->operation("create", {{"name", std::move(name)}, {"options", optionsToJson(options)}}, enterRoom);
}

CallbackAwaitable<Done> RoomClient::joinRoom(std::string name) {
    return impl_->operation("join", {{"name", std::move(name)}}, enterRoom);
}

CallbackAwaitable<Done> RoomClient::joinRandomRoom(PropertyMap match) {
    return impl_->operation("joinRandom", {{"match", toJson(match)}}, enterRoom);
}

CallbackAwaitable<Done> RoomClient::leaveRoom() {
    // The mirror is cleared only when the server agrees; a failed leave keeps it.
    return impl_->operation("leave", OrderedJson::object(),
                            [](Impl& client, const OrderedJson&) { client.room.reset(); });
}

CallbackAwaitable<Done> RoomClient::reconnectAndRejoin() { return impl_->reconnectAndRejoin(); }

CallbackAwaitable<Done> RoomClient::watchRoom(std::string name) {
    return impl_->operation("watch", {{"name", std::move(name)}}, [](Impl& client, const OrderedJson& body) {
        // The watcher id stands beside the room in the reply, not inside the snapshot. Passing it
        // on makes watching() true and switches roomFromWire() to the watcher's rules.
        client.room = roomFromWire(wireField(body, "room"), wireInt(body, "watcher"));
    });
}

CallbackAwaitable<Done> RoomClient::dismissWatcher(std::int32_t watcherId) {
    return impl_->operation("dismissWatcher", {{"watcher", watcherId}});
}

CallbackAwaitable<Done> RoomClient::setRoomProperties(PropertyMap changes) {
    // No apply step is passed here or in the setters below, so a successful reply does not itself
    // write the new values into the mirror.
    return impl_->operation("setRoomProps", {{"props", toJson(changes)}});
}

CallbackAwaitable<Done> RoomClient::setPlayerProperties(PropertyMap changes) {
    return impl_->operation("setPlayerProps", {{"props", toJson(changes)}});
}

CallbackAwaitable<Done> RoomClient::setRoomOpen(bool open) { return impl_->operation("setOpen", {{"value", open}}); }

CallbackAwaitable<Done> RoomClient::setRoomVisible(bool visible) {
    return impl_->operation("setVisible", {{"value", visible}});
}

CallbackAwaitable<Done> RoomClient::setRoomMaxPlayers(std::int32_t maxPlayers) {
    return impl_->operation("setMaxPlayers", {{"value", maxPlayers}});
}

CallbackAwaitable<Done> RoomClient::sendEvent(std::uint8_t code, PropertyMap payload, ReceiverGroup receivers) {
    // This overload sends "group" and the next one "targets", so an event carries one or the
    // other. The group goes out as its number, for example 2 for MasterClient.
    return impl_->operation("event",
                            {{"code", code}, {"data", toJson(payload)}, {"group", static_cast<int>(receivers)}});
}

CallbackAwaitable<Done> RoomClient::sendEvent(std::uint8_t code, PropertyMap payload,
                                              std::vector<std::int32_t> targetActorIds) {
    return impl_->operation("event",
                            {{"code", code}, {"data", toJson(payload)}, {"targets", std::move(targetActorIds)}});
}

Subscription RoomClient::onPlayerJoined(PlayerSignal::Handler handler) {
    return impl_->playerJoined.subscribe(std::move(handler));
}
Subscription RoomClient::onPlayerLeft(PlayerSignal::Handler handler) {
    return impl_->playerLeft.subscribe(std::move(handler));
}
Subscription RoomClient::onRoomPropertiesChanged(PropertiesSignal::Handler handler) {
    return impl_->roomPropertiesChanged.subscribe(std::move(handler));
}
Subscription RoomClient::onPlayerPropertiesChanged(PlayerPropertiesSignal::Handler handler) {
    return impl_->playerPropertiesChanged.subscribe(std::move(handler));
}
Subscription RoomClient::onPlayerActivityChanged(PlayerSignal::Handler handler) {
    return impl_->playerActivityChanged.subscribe(std::move(handler));
}
Subscription RoomClient::onMasterChanged(PlayerSignal::Handler handler) {
    return impl_->masterChanged.subscribe(std::move(handler));
}
Subscription RoomClient::onRemoved(RemovedSignal::Handler handler) {
    return impl_->removed.subscribe(std::move(handler));
}
Subscription RoomClient::onConnectionLost(ConnectionLostSignal::Handler handler) {
    return impl_->connectionLost.subscribe(std::move(handler));
}
Subscription RoomClient::onEvent(EventSignal::Handler handler) { return impl_->event.subscribe(std::move(handler)); }
Subscription RoomClient::onWatchersChanged(WatchersSignal::Handler handler) {
    return impl_->watchersChanged.subscribe(std::move(handler));
}

}  // namespace qa
