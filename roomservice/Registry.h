#pragma once
// The shared state of the server: every user id in use (Identity), every room by name, and
// the rules that tie them together (one room per user, places held for rejoining, TTLs).
// It is touched under the state lock only; held alone but for the calls on one room that
// Service::roomAlone lets share it under that room's lock. Each operation takes checked
// arguments (Validation.h), refuses by throwing RequestError before it changes anything, and
// returns the body of the reply; rooms push the notifications themselves.
//
// Identity lifetime: created by a fresh connect, kept while the user has a live connection or
// holds a place, erased when both are gone. A connection that has been taken over by a newer
// one no longer points at the identity, so its late clean-up cannot touch the player.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "roomservice/Clock.h"
#include "roomservice/Parking.h"
#include "roomservice/Room.h"
#include "roomservice/RoomCodes.h"
#include "roomservice/Settings.h"
#include "roomservice/directory/Directory.h"

namespace qa::roomd {

class Connection;
class Metrics;

struct ConnectRequest {
    std::string appId;
    std::string appKey;
    std::string userId;
    std::string gameVersion;
    std::optional<std::string> token;
    std::optional<std::string> ticket;  // from a move to this node (with the token)
};

class Registry {
public:
    // The directory tells what lives on other nodes (a LocalDirectory when there are none).
    Registry(const Settings& settings, const Clock& clock, Directory& directory, Metrics& metrics);
    ~Registry();

    Json connect(Connection& connection, const ConnectRequest& request);
    // The connection has ended, for whatever reason.
    void connectionLost(Connection& connection);

    Json create(Connection& connection, const std::string& name, RoomOptions options);
    Json join(Connection& connection, const std::string& name);
    Json joinRandom(Connection& connection, const PropertyMap& match);
    void leave(Connection& connection);
    Json rejoin(Connection& connection);
    // Sees the room `name` as a watcher; `leave` ends it, like the connection's end.
    Json watch(Connection& connection, const std::string& name);
    // The master sends watcher `id` away.
    void dismissWatcher(Connection& connection, std::int32_t id);

    void setRoomProps(Connection& connection, const PropertyMap& changes);
    void setPlayerProps(Connection& connection, const PropertyMap& changes);
    void setOpen(Connection& connection, bool open);
    void setVisible(Connection& connection, bool visible);
    void raiseEvent(Connection& connection, const EventRequest& event);

    // Gives up every place whose TTL ran out and removes every empty room whose TTL ran out.
    void sweep();
    // Tells every member that the server is going away.
    void shutdown();
    // The room of this node that a player means by `text`: the room of that name, else the
    // room whose short code it is; none when neither is here.
    Room* findRoom(const std::string& text);
    // How many places the rooms hold, a player who lost his connection included.
    std::size_t memberCount() const;

private:
    Identity& identityOf(Connection& connection);
    // The room `text` means here (findRoom), else a move to the node holding a room of that
    // name, else 4301.
    Room& roomNamed(const Identity& identity, const std::string& text);
    // The room and active place of the connection's user; 4201 otherwise.
    std::pair<Room*, Player*> activePlace(Connection& connection);
    // Refuses, with 4205, what a watcher may not do: anything but looking and leaving.
    void refuseWatcher(const Identity& identity, const char* what) const;
    void stopWatching(Identity& identity);
    // Tells the watchers of a room that is going away, and lets them go.
    void releaseWatchers(Room& room);
    void requireMasterRights(const Room& room, const Player& player);
    Json enter(Identity& identity, Room& room);
    Identity& adopt(Connection& connection, const std::string& userId, const std::string& token);
    void placeLost(Identity& identity);
    void removeFromRoom(Identity& identity);
    void roomEmptied(Room& room);
    // Charges what now lives on without a connection; the owner's oldest spots past the
    // bounds run out at once (the next sweep gives them up as it would at their TTL).
    void park(Parking::Spot spot, const std::string& user, const std::string& address);
    void expirePlaces(Room& room, Clock::time_point now);
    void eraseRoom(const std::string& name);
    void releaseIfUnused(Identity& identity);
    void checkKeyCount(const PropertyMap& stored, const PropertyMap& changes) const;
    // Refuses a write that would take the room's properties past max_room_bytes: a bigger
    // room's snapshot could not be sent to a player who joins it.
    void checkRoomBytes(const Room& room, const PropertyMap& stored, const PropertyMap& changes) const;

    const Settings& settings_;
    const Clock& clock_;
    Directory& directory_;
    Metrics& metrics_;
    std::map<std::string, Identity> identities_;  // a map's entries stay where they are
    std::map<std::string, std::unique_ptr<Room>> rooms_;
    std::uint64_t roomsCreated_ = 0;
    RoomCodes codes_;
    Parking parking_;
};

}  // namespace qa::roomd
