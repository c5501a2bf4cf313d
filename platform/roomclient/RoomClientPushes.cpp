// The server's notifications: each one is read completely, then applied to the mirror, then
// handed to the handlers, so a handler always sees the room as it is after the change and a
// malformed push changes nothing. Handlers get copies, since one of them may leave the room or
// drop the client while the others still run.

#include "platform/core/Log.h"
#include "platform/roomclient/RoomClientImpl.h"

#include <algorithm>
#include <unordered_map>

namespace qa {

// Looks the push field up in a table built on the first call. An unknown name is logged and
// dropped without touching the room, so a new notification needs a row here besides its method.
void RoomClient::Impl::onPush(const OrderedJson& message) {
    using Handler = void (Impl::*)(const OrderedJson&);
    static const std::unordered_map<std::string, Handler> handlers = {
        {"playerJoined", &Impl::onPlayerJoined},
        {"playerLeft", &Impl::onPlayerLeft},
        {"playerActivity", &Impl::onPlayerActivity},
        {"roomPropsChanged", &Impl::onRoomPropsChanged},
        {"playerPropsChanged", &Impl::onPlayerPropsChanged},
        {"roomFlagsChanged", &Impl::onRoomFlagsChanged},
        {"masterChanged", &Impl::onMasterChanged},
        {"event", &Impl::onEvent},
        {"removed", &Impl::onRemoved},
        {"watcherJoined", &Impl::onWatcherJoined},
        {"watcherLeft", &Impl::onWatcherLeft},
    };
    const auto kind = wireText(message, "push");
    auto it = handlers.find(kind);
    if (it == handlers.end()) {
        // A newer server may know more notifications than this client.
        log().info("the room server sent an unknown notification \"{}\"", kind);
        return;
    }
    (this->*(it->second))(message);
}

Room& RoomClient::Impl::roomForPush(const char* push) {
    // Without this check a room push arriving outside a room would dereference an empty optional.
    if (!room) throw WireError(std::string(push) + " while the client is in no room");
    return *room;
}

// The reference points into the room, so writing through it updates the mirror. It dies when that
// player is erased or the room is reset, hence the copies made before emitting.
RoomPlayer& RoomClient::Impl::playerForPush(const char* push, std::int32_t actorId) {
    RoomPlayer* player = roomForPush(push).findPlayer(actorId);
    if (!player)
        throw WireError(std::string(push) + " names actor " + std::to_string(actorId) + ", who is not in the room");
    return *player;
}

void RoomClient::Impl::onPlayerJoined(const OrderedJson& message) {
    auto joined = playerFromWire(wireField(message, "player"));
    Room& current = roomForPush("playerJoined");
    // Keeps actor ids unique in the list: a second playerJoined for actor 3 throws before the
    // push_back, and no handler hears of it.
    if (current.findPlayer(joined.actorId))
        throw WireError("playerJoined repeats actor " + std::to_string(joined.actorId));
    current.players.push_back(joined);
    playerJoined.emit(joined);
}

void RoomClient::Impl::onPlayerLeft(const OrderedJson& message) {
    const auto actor = wireInt(message, "actor");
    // A copy, because the erase below destroys the listed player while handlers still need his
    // last state. The lookup also proves that room is set, which the later room-> uses rely on.
    const RoomPlayer gone = playerForPush("playerLeft", actor);
    // The server tells a player of his own leaving with `removed`; the mirror always holds him.
    if (actor == room->ownActorId) throw WireError("playerLeft names the own actor " + std::to_string(actor));
    std::erase_if(room->players, [&](const RoomPlayer& p) { return p.actorId == actor; });
    playerLeft.emit(gone);
}

void RoomClient::Impl::onPlayerActivity(const OrderedJson& message) {
    const auto actor = wireInt(message, "actor");
    const auto active = wireBool(message, "active");
    RoomPlayer& player = playerForPush("playerActivity", actor);
    player.active = active;
    // The temporary copy lives until emit returns; a reference into the room would dangle once a
    // handler left the room.
    playerActivityChanged.emit(RoomPlayer(player));
}

void RoomClient::Impl::onRoomPropsChanged(const OrderedJson& message) {
    const auto changed = wireProperties(message, "changed");
    roomForPush("roomPropsChanged").properties.merge(changed);
    // Handlers get just the entries the push carried; the merged set is in the room by now.
    roomPropertiesChanged.emit(changed);
}

void RoomClient::Impl::onPlayerPropsChanged(const OrderedJson& message) {
    const auto actor = wireInt(message, "actor");
    const auto changed = wireProperties(message, "changed");
    RoomPlayer& player = playerForPush("playerPropsChanged", actor);
    player.properties.merge(changed);
    playerPropertiesChanged.emit(RoomPlayer(player), changed);
}

// Reads both flags before storing either, so a malformed second field cannot leave half a change.
// No signal goes out: whoever needs the flags reads them from the room.
void RoomClient::Impl::onRoomFlagsChanged(const OrderedJson& message) {
    const auto open = wireBool(message, "open");
    const auto visible = wireBool(message, "visible");
    Room& current = roomForPush("roomFlagsChanged");
    current.open = open;
    current.visible = visible;
}

void RoomClient::Impl::onMasterChanged(const OrderedJson& message) {
    const auto actor = wireInt(message, "actor");
    // Looking the player up first keeps this push from naming a master who is not in the list.
    const RoomPlayer master = playerForPush("masterChanged", actor);
    room->masterActorId = actor;
    masterChanged.emit(master);
}

void RoomClient::Impl::onEvent(const OrderedJson& message) {
    const auto code = wireInt(message, "code");
    // Checked before the narrowing cast in the emit: 256 would wrap to 0 and reach handlers as a
    // different event.
    if (code < 0 || code > 255) throw WireError("event code " + std::to_string(code) + " is not one byte");
    const auto payload = message.contains("data") ? wireProperties(message, "data") : PropertyMap{};
    const auto sender = wireInt(message, "sender");
    event.emit(static_cast<std::uint8_t>(code), payload, sender);
}

void RoomClient::Impl::onWatcherJoined(const OrderedJson& message) {
    auto joined = watcherFromWire(wireField(message, "watcher"));
    roomForPush("watcherJoined").watchers.push_back(std::move(joined));
    watchersChanged.emit();
}

void RoomClient::Impl::onWatcherLeft(const OrderedJson& message) {
    const auto id = wireInt(message, "watcher");
    // An id that is not listed erases nothing and the signal still goes out. It carries no
    // arguments, so handlers read the list again.
    std::erase_if(roomForPush("watcherLeft").watchers, [&](const RoomWatcher& w) { return w.id == id; });
    watchersChanged.emit();
}

void RoomClient::Impl::onRemoved(const OrderedJson& message) {
    const auto code = wireInt(message, "code");
    const auto reason = wireText(message, "reason");
    // Code and reason are already in locals, so the room can go first and handlers find the client
    // in no room. The transport stays as it is.
    room.reset();
    removed.emit(code, reason);
}

}  // namespace qa
