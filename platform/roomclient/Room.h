#pragma once
// The client's mirror of the room it is in: filled from the snapshot in the reply that puts the
// player into a room, then kept current by the server's notifications before any handler sees
// them. Players are in joining order; their positions are the game's card positions.
//
// The readers here turn the server's JSON into these values and refuse anything malformed with
// a WireError, so a broken message never reaches the mirror half-applied.

#include "platform/roomclient/PropertyMap.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qa {

struct RoomPlayer {
    std::string userId;
    std::int32_t actorId = 0;
    bool active = true;
    PropertyMap properties;
};

// A shared screen that sees the room without a place in it.
struct RoomWatcher {
    std::int32_t id = 0;
    std::string userId;
};

struct Room {
    std::string name;
    std::string code;  // the short code joins accept for the name; empty from a server without codes
    PropertyMap properties;
    std::vector<RoomPlayer> players;
    bool open = true;
    bool visible = true;
    std::int32_t masterActorId = 0;
    std::int32_t ownActorId = 0;  // 0 while watching
    std::vector<RoomWatcher> watchers;
    std::int32_t ownWatcherId = 0;  // set while this client watches instead of playing

    bool watching() const { return ownWatcherId != 0; }

    bool ownPlayerIsMaster() const { return masterActorId == ownActorId; }
    // The user id of the master as the service names him, empty while it names nobody.
    std::string masterUserId() const;
    const RoomPlayer* ownPlayer() const { return findPlayer(ownActorId); }
    const RoomPlayer* findPlayer(std::int32_t actorId) const;
    RoomPlayer* findPlayer(std::int32_t actorId);
};

class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict field access on a server message: a missing field or one of another kind throws.
const OrderedJson& wireField(const OrderedJson& message, const char* name);
std::int32_t wireInt(const OrderedJson& message, const char* name);
bool wireBool(const OrderedJson& message, const char* name);
std::string wireText(const OrderedJson& message, const char* name);
PropertyMap wireProperties(const OrderedJson& message, const char* name);

RoomPlayer playerFromWire(const OrderedJson& json);
// `watcherId` 0 reads a player's snapshot (his own actor must be listed), else a watcher's.
Room roomFromWire(const OrderedJson& snapshot, std::int32_t watcherId = 0);
RoomWatcher watcherFromWire(const OrderedJson& json);

}  // namespace qa
