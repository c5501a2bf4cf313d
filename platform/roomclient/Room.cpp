/*
 * Looks players up by actor id and turns the server's JSON into Room values. The wire readers
 * build on wireField(), which checks that there is an object and that the field exists, and then
 * add a check of the value's kind. roomFromWire() combines them into a local Room and returns it
 * only after the cross-checks at its end, so a caller that assigns the result keeps its old room
 * when a snapshot is refused.
 */
#include "platform/roomclient/Room.h"

#include <algorithm>
#include <utility>

namespace qa {

std::string Room::masterUserId() const {
    const RoomPlayer* master = findPlayer(masterActorId);
    return master ? master->userId : std::string();
}

// The result points into the players vector, so adding or removing a player can invalidate it.
const RoomPlayer* Room::findPlayer(std::int32_t actorId) const {
    auto it = std::find_if(players.begin(), players.end(), [&](const RoomPlayer& p) { return p.actorId == actorId; });
    return it == players.end() ? nullptr : &*it;
}

RoomPlayer* Room::findPlayer(std::int32_t actorId) {
    // Casting const away is legal here because this overload runs only on a Room that is not
    // const.
    return const_cast<RoomPlayer*>(std::as_const(*this).findPlayer(actorId));
}

const OrderedJson& wireField(const OrderedJson& message, const char* name) {
    if (!message.is_object()) throw WireError("expected a JSON object, got " + jsonForMessage(message));
    auto it = message.find(name);
    if (it == message.end()) throw WireError(std::string("field \"") + name + "\" is missing");
    return *it;
}

std::int32_t wireInt(const OrderedJson& message, const char* name) {
    const auto& value = wireField(message, name);
    if (auto n = int32FromJson(value)) return *n;
    throw WireError(std::string("field \"") + name + "\" is not a 32-bit integer: " + jsonForMessage(value));
}

bool wireBool(const OrderedJson& message, const char* name) {
    const auto& value = wireField(message, name);
    if (!value.is_boolean())
        throw WireError(std::string("field \"") + name + "\" is not a boolean: " + jsonForMessage(value));
    return value.get<bool>();
}

std::string wireText(const OrderedJson& message, const char* name) {
    const auto& value = wireField(message, name);
    if (!value.is_string())
        throw WireError(std::string("field \"") + name + "\" is not a text: " + jsonForMessage(value));
    return value.get<std::string>();
}

PropertyMap wireProperties(const OrderedJson& message, const char* name) {
    try {
        // A PropertyMapError is rethrown as a WireError with the field's name, because the callers
        // in the client tell bad messages by that type.
        return propertyMapFromJson(wireField(message, name));
    } catch (const PropertyMapError& e) {
        throw WireError(std::string("field \"") + name + "\": " + e.what());
    }
}

RoomPlayer playerFromWire(const OrderedJson& json) {
    return RoomPlayer{wireText(json, "userId"), wireInt(json, "actor"), wireBool(json, "active"),
                      wireProperties(json, "props")};
}

RoomWatcher watcherFromWire(const OrderedJson& json) {
    return RoomWatcher{wireInt(json, "watcher"), wireText(json, "userId")};
}

Room roomFromWire(const OrderedJson& snapshot, std::int32_t watcherId) {
    Room room;
    room.name = wireText(snapshot, "name");
    // The code may be absent, but one that is present and not a text still throws.
    if (snapshot.contains("code")) room.code = wireText(snapshot, "code");
    room.properties = wireProperties(snapshot, "props");
    room.open = wireBool(snapshot, "open");
    room.visible = wireBool(snapshot, "visible");
    room.masterActorId = wireInt(snapshot, "master");
    room.ownActorId = wireInt(snapshot, "you");
    const auto& players = wireField(snapshot, "players");
    if (!players.is_array()) throw WireError("field \"players\" is not an array");
    for (const auto& player : players) {
        auto read = playerFromWire(player);
        // findPlayer() returns the first match, so a second entry with the same id could never be
        // reached. Actors 1, 2, 2 are refused at the third entry.
        if (room.findPlayer(read.actorId))
            throw WireError("the player list repeats actor " + std::to_string(read.actorId));
        room.players.push_back(std::move(read));
    }
    // Older servers list no watchers.
    if (snapshot.is_object() && snapshot.contains("watchers")) {
        const auto& watchers = wireField(snapshot, "watchers");
        if (!watchers.is_array()) throw WireError("field \"watchers\" is not an array");
        for (const auto& watcher : watchers) room.watchers.push_back(watcherFromWire(watcher));
    }
    room.ownWatcherId = watcherId;
    // For a player, "you": 3 needs an actor 3 in the list, so ownPlayer() is not null after
    // reading. The master is not checked this way, and masterUserId() is empty when no player
    // matches.
    if (watcherId == 0 && !room.findPlayer(room.ownActorId)) throw WireError("the own actor is not in the player list");
    // A watcher's snapshot must still carry "you", with the value 0.
    if (watcherId != 0 && room.ownActorId != 0) throw WireError("a watcher's snapshot names an own actor");
    return room;
}

}  // namespace qa
