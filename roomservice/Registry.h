#pragma once
// The shared state of the server: every user id in use (Identity), every room by name, and
// the rules that tie them together (one room per user, places held for rejoining, TTLs).
// It owns the state lock and is touched under it only; held alone but for the calls on one
// room that share it under that room's lock (Scope::room, Operations.h). Every call that
// waits on the directory lets the state lock go meanwhile (outsideLock) and looks at the
// state afresh once it holds the lock again: a node of a cluster never holds its rooms up
// on a round trip to Redis. Each operation takes checked arguments (Validation.h), refuses
// by throwing RequestError before it changes anything, and returns the body of the reply;
// rooms push the notifications themselves.
//
// Identity lifetime: created by a fresh connect, kept while the user has a live connection or
// holds a place, erased when both are gone. A connection that has been taken over by a newer
// one no longer points at the identity, so its late clean-up cannot touch the player.

#include <atomic>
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
#include "roomservice/StateLock.h"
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

    Json connect(Connection& connection, const ConnectRequest& request) QA_REQUIRES(stateLock_);
    // The connection has ended, for whatever reason.
    void connectionLost(Connection& connection) QA_REQUIRES(stateLock_);

    Json create(Connection& connection, const std::string& name, RoomOptions options) QA_REQUIRES(stateLock_);
    Json join(Connection& connection, const std::string& name) QA_REQUIRES(stateLock_);
    Json joinRandom(Connection& connection, const PropertyMap& match) QA_REQUIRES(stateLock_);
    void leave(Connection& connection) QA_REQUIRES(stateLock_);
    Json rejoin(Connection& connection) QA_REQUIRES(stateLock_);
    // Sees the room `name` as a watcher; `leave` ends it, like the connection's end.
    Json watch(Connection& connection, const std::string& name) QA_REQUIRES(stateLock_);
    // The master sends watcher `id` away.
    void dismissWatcher(Connection& connection, std::int32_t id) QA_REQUIRES(stateLock_);

    void setRoomProps(Connection& connection, const PropertyMap& changes) QA_REQUIRES(stateLock_);
    void setPlayerProps(Connection& connection, const PropertyMap& changes) QA_REQUIRES_SHARED(stateLock_);
    void setOpen(Connection& connection, bool open) QA_REQUIRES(stateLock_);
    void setVisible(Connection& connection, bool visible) QA_REQUIRES(stateLock_);
    // Never below the players the room holds (active and inactive).
    void setMaxPlayers(Connection& connection, int maxPlayers) QA_REQUIRES(stateLock_);
    void raiseEvent(Connection& connection, const EventRequest& event) QA_REQUIRES_SHARED(stateLock_);

    // Gives up every place whose TTL ran out and removes every empty room whose TTL ran out.
    void sweep() QA_REQUIRES(stateLock_);
    // Tells every member that the server is going away.
    void shutdown() QA_REQUIRES(stateLock_);
    // The room of this node that a player means by `text`: the room of that name, else the
    // room whose short code it is; none when neither is here.
    Room* findRoom(const std::string& text) QA_REQUIRES_SHARED(stateLock_);
    StateLock& stateLock() const QA_RETURN_CAPABILITY(stateLock_) { return stateLock_; }

    // How many places the rooms hold, a player who lost his connection included.
    std::size_t memberCount() const QA_REQUIRES_SHARED(stateLock_);

private:
    // Runs `ask` (a call of the directory for `connection`) with the state lock let go, and
    // takes it again before returning or throwing what `ask` threw; whatever the caller knew
    // of the state before the call, it must look up again after it. A directory that waits
    // takes at most directory_calls_per_address calls a second from one address (4007) and
    // kMaxDirectoryWaiting at once from the whole node (4330).
    template <class Ask>
    auto outsideLock(const Connection& connection, Ask ask) QA_REQUIRES(stateLock_);
    void admitDirectoryCall(const Connection& connection) QA_REQUIRES(stateLock_);

    Identity& identityOf(Connection& connection);
    // The connection's identity, while it holds no place and watches nothing (4202, 4205);
    // `what` names the refused request for a watcher.
    Identity& roomless(Connection& connection, const char* what);
    // The connection's identity, while it neither holds a place nor watches (4202).
    Identity& watchless(Connection& connection);
    // The room `text` means here (findRoom), else a move to the node holding a room of that
    // name, else 4301. The state lock is let go while the directory is asked.
    Room& roomNamed(Connection& connection, const std::string& text) QA_REQUIRES(stateLock_);
    // 4311 or 4313 unless a room of that name can be made here now.
    void checkRoomSpace(const std::string& name) const QA_REQUIRES_SHARED(stateLock_);
    // The room and active place of the connection's user; 4201 otherwise.
    std::pair<Room*, Player*> activePlace(Connection& connection);
    // Refuses, with 4205, what a watcher may not do: anything but looking and leaving.
    void refuseWatcher(const Identity& identity, const char* what) const;
    void stopWatching(Identity& identity);
    // Tells the watchers of a room that is going away, and lets them go.
    void releaseWatchers(Room& room);
    void requireMasterRights(const Room& room, const Player& player);
    Json enter(Identity& identity, Room& room) QA_REQUIRES(stateLock_);
    Identity& adopt(Connection& connection, const std::string& userId, const std::string& token)
        QA_REQUIRES(stateLock_);
    void placeLost(Identity& identity) QA_REQUIRES(stateLock_);
    void removeFromRoom(Identity& identity) QA_REQUIRES(stateLock_);
    void roomEmptied(Room& room) QA_REQUIRES(stateLock_);
    // Charges what now lives on without a connection; the owner's oldest spots past the
    // bounds run out at once (the next sweep gives them up as it would at their TTL).
    void park(Parking::Spot spot, const std::string& user, const std::string& address) QA_REQUIRES(stateLock_);
    void expirePlaces(Room& room, Clock::time_point now) QA_REQUIRES(stateLock_);
    void eraseRoom(const std::string& name) QA_REQUIRES(stateLock_);
    void releaseIfUnused(Identity& identity) QA_REQUIRES(stateLock_);
    void checkKeyCount(const PropertyMap& stored, const PropertyMap& changes) const;
    // Refuses a write that would take the room's properties past max_room_bytes: a bigger
    // room's snapshot could not be sent to a player who joins it.
    void checkRoomBytes(const Room& room, const PropertyMap& stored, const PropertyMap& changes) const;

    const Settings& settings_;
    const Clock& clock_;
    Directory& directory_;
    Metrics& metrics_;
    mutable StateLock stateLock_;
    std::map<std::string, Identity> identities_ QA_GUARDED_BY(stateLock_);  // a map's entries stay where they are
    std::map<std::string, std::unique_ptr<Room>> rooms_ QA_GUARDED_BY(stateLock_);
    std::uint64_t roomsCreated_ QA_GUARDED_BY(stateLock_) = 0;
    RoomCodes codes_ QA_GUARDED_BY(stateLock_);
    Parking parking_ QA_GUARDED_BY(stateLock_);
    // Per address: the start of its one-second window and the directory calls in it.
    std::map<std::string, std::pair<Clock::time_point, int>> directoryCalls_ QA_GUARDED_BY(stateLock_);
    std::atomic<int> directoryWaiting_{0};
};

}  // namespace qa::roomd
