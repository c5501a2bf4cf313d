#pragma once
// One room: its options, properties, players in joining order and the master role. A room
// is owned by the Registry and is touched under the state lock only: held alone, or shared
// together with the room's own lock for what changes this room and nothing else (Locking.h).
// It tells its members about every change itself (the push messages of docs/protocol.md).
// Players refer to their user's Identity, and reach a member only while he is active, through
// the identity's connection.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "roomservice/Clock.h"
#include "roomservice/Locking.h"
#include "roomservice/PropertyMap.h"

namespace qa::roomd {

class Connection;
class Room;

// One user id in use: it has a live connection, a place in a room, or both.
struct Identity {
    std::string userId;
    std::string token;
    Connection* connection = nullptr;
    Room* room = nullptr;
    Room* watching = nullptr;  // a room seen as a watcher: no place, no properties, no writes
    std::string address;       // where the user last connected from, charged for his inactive place
};

struct RoomOptions {
    int maxPlayers = 1;
    bool visible = true;
    bool open = true;
    int emptyRoomTtl = 0;  // seconds
    int playerTtl = 0;     // seconds
    PropertyMap props;
    std::vector<std::string> lobbyKeys;
    bool fixedMaster = false;
    bool masterOnly = false;
    std::vector<std::string> expectedUsers;
};

struct Player {
    std::int32_t actor = 0;
    Identity* identity = nullptr;
    bool active = true;
    PropertyMap props;
    Clock::time_point expires{};  // while inactive: when the place is given up
};

// A connection that sees a room without a place in it (a shared screen): it gets the pushes
// and the events sent to everyone, holds no properties, counts for no size limit and goes
// with its connection.
struct Watcher {
    std::int32_t id = 0;
    Identity* identity = nullptr;
};

struct EventRequest {
    int code = 0;
    PropertyMap data;
    int group = 0;                      // used when targets is empty
    std::vector<std::int32_t> targets;  // actor ids
};

class Room {
public:
    Room(std::string name, RoomOptions options, std::uint64_t order);

    const std::string& name() const { return name_; }
    std::uint64_t order() const { return order_; }
    const RoomOptions& options() const { return options_; }
    const PropertyMap& props() const { return options_.props; }
    const std::vector<Player>& players() const { return players_; }
    bool empty() const { return players_.empty(); }

    bool full(const std::string& joiningUser) const;
    // Visible, open, and every match key a lobby key with the same kind and value.
    bool matches(const PropertyMap& match) const;
    Player* find(const Identity& identity);
    bool isMaster(const Player& player) const { return player.actor == master_; }

    void add(Identity& identity);
    void setActive(Player& player, bool active, Clock::time_point expires = {});
    void remove(const Identity& identity);
    // Removes every inactive player whose place ran out; returns their identities.
    std::vector<Identity*> expire(Clock::time_point now);

    const std::vector<Watcher>& watchers() const { return watchers_; }
    // Returns the new watcher's id, counted apart from the actor ids.
    std::int32_t addWatcher(Identity& identity);
    // Returns whether `id` was watching.
    bool removeWatcher(std::int32_t id);
    const Watcher* findWatcher(const Identity& identity) const;

    void mergeProps(const PropertyMap& changes);
    void mergePlayerProps(Player& player, const PropertyMap& changes);
    void setOpen(bool open);
    void setVisible(bool visible);
    void setMaxPlayers(int maxPlayers) { options_.maxPlayers = maxPlayers; }
    void deliver(const Player& sender, const EventRequest& event);

    Json snapshot(const Player& you) const;
    // What a watcher is shown: `you` is 0, since he has no place.
    Json watcherSnapshot() const;
    // Held, under a shared hold of the state lock, by a request that touches this room only.
    Mutex& lock() QA_RETURN_CAPABILITY(lock_) { return lock_; }
    // The JSON text of the room's properties and of every player's, held to max_room_bytes.
    std::size_t propertyBytes() const;

    // When the room, empty, disappears (set by the registry when the last player goes).
    Clock::time_point emptyExpires{};
    // Who created it, charged while it lives on empty.
    std::string creatorUser;
    std::string creatorAddress;
    // Its short code on this node (RoomCodes.h), in every snapshot.
    std::string code;

private:
    void reviewMaster();
    void pushFlags();
    // To every active player but `except`, and to every watcher but `exceptWatcher`.
    void broadcast(const Json& push, const Player* except = nullptr, std::int32_t exceptWatcher = 0);
    Json snapshotFor(std::int32_t you) const;

    std::string name_;
    RoomOptions options_;
    std::uint64_t order_;
    std::vector<Player> players_;
    std::int32_t nextActor_ = 1;
    std::int32_t master_ = 0;
    std::vector<Watcher> watchers_;
    std::int32_t nextWatcher_ = 1;
    Mutex lock_;
};

Json playerJson(const Player& player);
Json watcherJson(const Watcher& watcher);

}  // namespace qa::roomd
