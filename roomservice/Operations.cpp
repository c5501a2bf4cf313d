/*
 * Turns a decoded request into a registry call and a reply body. The caller asks scopeOf() which
 * lock to take, then run() finds the same table entry, checks the held lock and the connection's
 * identity, and calls the handler through a member pointer. Handlers read their fields and call
 * finish() before they touch the registry, so a request refused for its fields has changed nothing
 * there. Handlers with nothing to report answer with an empty object.
 */
#include "roomservice/Operations.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "roomservice/Connection.h"
#include "roomservice/Errors.h"
#include "roomservice/Registry.h"

namespace qa::roomd {
namespace {

constexpr std::size_t kRoomNameBytes = 128;
constexpr std::size_t kUserIdBytes = 64;
constexpr std::size_t kGameVersionBytes = 32;
constexpr std::size_t kCredentialBytes = 256;

using Handler = Json (Operations::*)(Connection&, Fields&);

}  // namespace

Operations::Operations(Registry& registry, const Settings& settings) : registry_(registry), settings_(settings) {}

// One row ties name, handler and lock together, so scopeOf() and run() cannot disagree about an
// operation.
struct Operations::Entry {
    std::string_view name;
    Handler handler;
    Scope scope;
};

// Pings and events touch nothing but the sender's room; so does a write of his own
// properties. Everything else may change what other rooms or users see.
const Operations::Entry* Operations::entryOf(std::string_view op) {
    static constexpr Entry table[] = {
        {"connect", &Operations::connect, Scope::state},
        {"create", &Operations::create, Scope::state},
        {"join", &Operations::join, Scope::state},
        {"joinRandom", &Operations::joinRandom, Scope::state},
        {"leave", &Operations::leave, Scope::state},
        {"rejoin", &Operations::rejoin, Scope::state},
        {"setRoomProps", &Operations::setRoomProps, Scope::state},
        {"setPlayerProps", &Operations::setPlayerProps, Scope::room},
        {"setOpen", &Operations::setOpen, Scope::state},
        {"setVisible", &Operations::setVisible, Scope::state},
        {"setMaxPlayers", &Operations::setMaxPlayers, Scope::state},
        {"event", &Operations::event, Scope::room},
        {"watch", &Operations::watch, Scope::state},
        {"dismissWatcher", &Operations::dismissWatcher, Scope::state},
        {"ping", &Operations::ping, Scope::room},
    };
    for (const Entry& entry : table) {
        if (entry.name == op) {
            return &entry;
        }
    }
    return nullptr;
}

Scope Operations::scopeOf(std::string_view op) {
    const Entry* entry = entryOf(op);
    return entry != nullptr ? entry->scope : Scope::state;
}

Json Operations::run(Connection& connection, const Envelope& request, Scope held) {
    const Entry* entry = entryOf(request.op);
    if (entry == nullptr) {
        throw RequestError(ErrorCode::UnknownOperation, fmt::format("unknown operation '{}'", request.op));
    }
    // A state hold also serves a room operation; only the reverse is refused. It is a logic_error,
    // not a RequestError, because the caller took the wrong lock and the client did nothing wrong.
    if (entry->scope == Scope::state && held != Scope::state) {
        throw std::logic_error(fmt::format("'{}' ran without the state lock held alone", request.op));
    }
    // Until connect has given the connection an identity, even ping is refused.
    if (connection.identity == nullptr && entry->name != "connect") {
        throw RequestError(ErrorCode::NotConnected, "send 'connect' first");
    }
    // The envelope's own two fields sit in the same body, so they are accepted here once and no
    // handler has to name them.
    Fields fields(request.body, settings_.limits, request.op);
    fields.accept("id");
    fields.accept("op");
    return (this->*entry->handler)(connection, fields);
}

Json Operations::connect(Connection& c, Fields& f) {
    ConnectRequest r;
    r.appId = f.required(f.text("appId", kCredentialBytes), "appId");
    r.appKey = f.required(f.text("appKey", kCredentialBytes), "appKey");
    r.userId = f.required(f.text("userId", kUserIdBytes), "userId");
    r.gameVersion = f.required(f.text("gameVersion", kGameVersionBytes), "gameVersion");
    r.token = f.text("token", kCredentialBytes);
    r.ticket = f.text("ticket", kCredentialBytes);
    f.finish();
    // A token alone passes, and so does neither; only a ticket without a token is refused.
    if (r.ticket && !r.token) {
        throw RequestError(ErrorCode::BadField, "connect: a 'ticket' goes with the session's 'token'");
    }
    return registry_.connect(c, r);
}

// Every option may be left out. A missing maxPlayers becomes the server's limit, visible and open
// become true, and both TTLs become 0.
RoomOptions Operations::readOptions(Fields& f) const {
    const Limits& limits = settings_.limits;
    RoomOptions o;
    o.maxPlayers = f.integer("maxPlayers", 1, limits.maxPlayers).value_or(limits.maxPlayers);
    o.visible = f.boolean("visible").value_or(true);
    o.open = f.boolean("open").value_or(true);
    o.emptyRoomTtl = f.integer("emptyRoomTtl", 0, limits.maxTtlSeconds).value_or(0);
    o.playerTtl = f.integer("playerTtl", 0, limits.maxTtlSeconds).value_or(0);
    o.props = f.properties("props").value_or(PropertyMap{});
    o.lobbyKeys = f.keyList("lobbyKeys").value_or(std::vector<std::string>{});
    o.fixedMaster = f.boolean("fixedMaster").value_or(false);
    o.masterOnly = f.boolean("masterOnly").value_or(false);
    // The list is bounded one below the room's size: maxPlayers 4 allows 3 names, and 1 allows
    // none. So maxPlayers must be read first, and its lower bound of 1 keeps the subtraction from
    // going negative before the cast to an unsigned type.
    auto maxExpected = static_cast<std::size_t>(o.maxPlayers - 1);
    o.expectedUsers = f.textList("expectedUsers", maxExpected, kUserIdBytes).value_or(std::vector<std::string>{});
    f.finish();
    return o;
}

Json Operations::create(Connection& c, Fields& f) {
    auto name = f.required(f.text("name", kRoomNameBytes), "name");
    auto options = f.object("options");
    f.finish();
    // Absent options are read as an empty object, so the defaults stay in readOptions() alone.
    static const Json none = Json::object();
    Fields defaults(none, settings_.limits, "create.options");
    RoomOptions o = readOptions(options ? *options : defaults);
    return registry_.create(c, name, std::move(o));
}

Json Operations::join(Connection& c, Fields& f) {
    auto name = f.required(f.text("name", kRoomNameBytes), "name");
    f.finish();
    return registry_.join(c, name);
}

Json Operations::joinRandom(Connection& c, Fields& f) {
    // Without a match the registry gets an empty map, not an error.
    auto match = f.properties("match").value_or(PropertyMap{});
    f.finish();
    return registry_.joinRandom(c, match);
}

Json Operations::leave(Connection& c, Fields& f) {
    f.finish();
    registry_.leave(c);
    return Json::object();
}

Json Operations::rejoin(Connection& c, Fields& f) {
    f.finish();
    return registry_.rejoin(c);
}

// Shared by setRoomProps and setPlayerProps. A missing 'props' and an empty one are both refused,
// so the registry is never asked to apply no change.
PropertyMap Operations::changes(Fields& f) const {
    auto props = f.required(f.properties("props"), "props");
    f.finish();
    if (props.empty()) {
        throw RequestError(ErrorCode::BadField, "'props' must hold at least one key");
    }
    return props;
}

Json Operations::setRoomProps(Connection& c, Fields& f) {
    registry_.setRoomProps(c, changes(f));
    return Json::object();
}

Json Operations::setPlayerProps(Connection& c, Fields& f) {
    registry_.setPlayerProps(c, changes(f));
    return Json::object();
}

Json Operations::setOpen(Connection& c, Fields& f) {
    // The optional is unwrapped by required(), so an explicit false is a value while a missing
    // field is refused.
    bool value = f.required(f.boolean("value"), "value");
    f.finish();
    registry_.setOpen(c, value);
    return Json::object();
}

Json Operations::setVisible(Connection& c, Fields& f) {
    bool value = f.required(f.boolean("value"), "value");
    f.finish();
    registry_.setVisible(c, value);
    return Json::object();
}

Json Operations::setMaxPlayers(Connection& c, Fields& f) {
    // The range is the one readOptions() applies at creation, so a room cannot be raised past the
    // server's limit later.
    int value = f.required(f.integer("value", 1, settings_.limits.maxPlayers), "value");
    f.finish();
    registry_.setMaxPlayers(c, value);
    return Json::object();
}

Json Operations::event(Connection& c, Fields& f) {
    EventRequest e;
    e.code = f.required(f.integer("code", 0, 255), "code");
    e.data = f.properties("data").value_or(PropertyMap{});
    // Both stay optional until the check below, which must tell a field that was sent from its
    // default: group 0 sent together with targets is still refused.
    auto group = f.integer("group", 0, 2);
    auto targets = f.integerList("targets", static_cast<std::size_t>(settings_.limits.maxPlayers));
    f.finish();
    if (group && targets) {
        throw RequestError(ErrorCode::BadField, "event: give 'group' or 'targets', not both");
    }
    // With neither field given, the registry sees group 0 and an empty target list.
    e.group = group.value_or(0);
    e.targets = targets.value_or(std::vector<std::int32_t>{});
    registry_.raiseEvent(c, e);
    return Json::object();
}

Json Operations::watch(Connection& c, Fields& f) {
    auto name = f.required(f.text("name", kRoomNameBytes), "name");
    f.finish();
    return registry_.watch(c, name);
}

Json Operations::dismissWatcher(Connection& c, Fields& f) {
    // Zero and negative ids are refused here, before the registry looks for a watcher.
    auto id = f.required(f.integer("watcher", 1, std::numeric_limits<std::int32_t>::max()), "watcher");
    f.finish();
    registry_.dismissWatcher(c, id);
    return Json::object();
}

Json Operations::ping(Connection&, Fields& f) {
    // Nothing reaches the registry, but the request still passes the identity check in run() and
    // the field check here.
    f.finish();
    return Json::object();
}

}  // namespace qa::roomd
