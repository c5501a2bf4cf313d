/*
 * Ties connections to users and users to rooms, and clears both away when nobody needs them any
 * more. An operation resolves its connection to an identity or an active place, makes its checks,
 * then changes the room and, where other nodes may care, tells the directory. Operations that ask
 * the directory may lose the state lock on the way, so they repeat their lookups and checks
 * afterwards. Places and empty rooms that outlive their users are parked with a deadline, and
 * sweep has to be called regularly to remove those past it. The pointers between connection,
 * identity and room must agree, for releaseIfUnused decides by them alone.
 */
#include "roomservice/Registry.h"

#include <algorithm>
#include <utility>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <fmt/format.h>

#include "roomservice/Connection.h"
#include "roomservice/Errors.h"
#include "roomservice/Log.h"
#include "roomservice/Metrics.h"

namespace qa::roomd {
namespace {

// Draws 16 random bytes and writes each as two hex digits, giving 32 characters; the "02" keeps a
// leading zero, so byte 10 becomes "0a". A failing generator throws rather than letting a
// guessable token out.
std::string newToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("no random bytes for a session token");
    }
    std::string token;
    for (unsigned char b : bytes) {
        token += fmt::format("{:02x}", b);
    }
    return token;
}

// Compares secrets in time that does not depend on where they differ.
bool sameSecret(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes have to match
    // before it is called.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Json roomReply(const Room& room, const Player& you) { return Json{{"room", room.snapshot(you)}}; }

// The text is built once and shared by pointer, so releaseWatchers can push the same message to
// every watcher.
Message removedPush(ErrorCode code, const char* reason) {
    return std::make_shared<const std::string>(
        Json{{"push", "removed"}, {"code", static_cast<int>(code)}, {"reason", reason}}.dump());
}

}  // namespace

// Settings, clock, directory and metrics are kept by reference and must outlive the Registry. The
// bounds given to codes_ and parking_ are read here once.
Registry::Registry(const Settings& settings, const Clock& clock, Directory& directory, Metrics& metrics)
    : settings_(settings),
      clock_(clock),
      directory_(directory),
      metrics_(metrics),
      codes_(settings.limits.maxRooms),
      parking_(settings.limits.maxParkedPerUser, settings.limits.maxParkedPerAddress) {}

Registry::~Registry() = default;

constexpr int kMaxDirectoryWaiting = 64;

// Counts calls in fixed windows of one second per address, then checks how many calls the whole
// node has waiting. It throws before anything is unlocked, so a refused caller still holds the
// state lock.
void Registry::admitDirectoryCall(const Connection& connection) {
    auto now = clock_.now();
    // Past 4096 addresses, those whose window has ended are dropped. They would start again from
    // zero anyway, so no running count is lost.
    if (directoryCalls_.size() > 4096) {
        std::erase_if(directoryCalls_,
                      [&](const auto& entry) { return now - entry.second.first >= std::chrono::seconds(1); });
    }
    // An address not seen before gets an entry with zero calls.
    auto& [windowStart, calls] = directoryCalls_[addressOf(connection.peer())];
    if (now - windowStart >= std::chrono::seconds(1)) {
        windowStart = now;
        calls = 0;
    }
    // The count goes up before the check: with a limit of 5, calls 1 to 5 pass and the sixth is
    // refused. Refused calls count too but do not move the window, so the address is admitted
    // again one second after its start.
    if (++calls > settings_.limits.directoryCallsPerAddress) {
        throw RequestError(ErrorCode::TooManyMessages, "too many requests for the room directory from this address");
    }
    // The state lock is held from this check until outsideLock raises the counter, so two callers
    // cannot both take the last slot. The counter is atomic because it is lowered without that
    // lock.
    if (directoryWaiting_.load() >= kMaxDirectoryWaiting) {
        throw RequestError(ErrorCode::DirectoryUnavailable, "the room directory is busy: try again later");
    }
}

template <class Ask>
auto Registry::outsideLock(const Connection& connection, Ask ask) {
    // A directory that does not wait is asked with the lock held; neither the rate limit nor the
    // waiting count applies.
    if (!directory_.waits()) {
        return ask();
    }
    admitDirectoryCall(connection);
    directoryWaiting_.fetch_add(1);
    // From here until the lock is taken again other operations may change or erase any identity or
    // room. `ask` must therefore not touch the maps, nor use references into them.
    stateLock_.unlock();
    try {
        auto answer = ask();
        // The slot is given back before the lock is awaited, so time spent queueing for the lock
        // does not count as a waiting directory call.
        directoryWaiting_.fetch_sub(1);
        stateLock_.lock();
        return answer;
    } catch (...) {
        // The same steps on the way out by exception: callers up the stack rely on holding the
        // lock again, as create does in its catch block.
        directoryWaiting_.fetch_sub(1);
        stateLock_.lock();
        throw;
    }
}

// Operations that ask the directory call this twice, once to refuse early and once after the lock
// was let go, when the user may have entered a room. The watcher check comes first, so a watcher
// is told that he is one.
Identity& Registry::roomless(Connection& connection, const char* what) {
    Identity& identity = identityOf(connection);
    refuseWatcher(identity, what);
    if (identity.room != nullptr) {
        throw RequestError(ErrorCode::AlreadyInRoom, "already in a room");
    }
    return identity;
}

Identity& Registry::identityOf(Connection& connection) {
    if (connection.identity == nullptr) {
        throw RequestError(ErrorCode::NotConnected, "send 'connect' first");
    }
    return *connection.identity;
}

Json Registry::connect(Connection& connection, const ConnectRequest& request) {
    if (connection.identity != nullptr) {
        throw RequestError(ErrorCode::AlreadyConnected, "this connection is already connected");
    }
    // Both comparisons are made before either is judged, so the refusal does not tell which of the
    // two was wrong.
    bool idOk = sameSecret(request.appId, settings_.appId);
    bool keyOk = sameSecret(request.appKey, settings_.appKey);
    if (!idOk || !keyOk) {
        log().warn("connect refused for {}: wrong application id or key", connection.peer());
        throw RequestError(ErrorCode::WrongAppKey, "wrong application id or key");
    }
    auto it = identities_.find(request.userId);
    if (!request.token) {
        if (it != identities_.end()) {
            throw RequestError(ErrorCode::UserIdInUse, fmt::format("user id {} is already connected", request.userId));
        }
        // The token is made before the claim because the directory is given it along with the user
        // id.
        std::string token = newToken();
        // The lambda returns true only because outsideLock keeps the answer in a variable, which
        // cannot be void.
        outsideLock(connection, [&] {
            directory_.claimUser(request.userId, token);
            return true;
        });
        if (identities_.count(request.userId) != 0) {
            // Another connection here took the id meanwhile; the directory's claim is its.
            throw RequestError(ErrorCode::UserIdInUse, fmt::format("user id {} is already connected", request.userId));
        }
        Identity& identity = adopt(connection, request.userId, token);
        log().info("user {} connected from {} (game version {})", logText(request.userId), connection.peer(),
                   logText(request.gameVersion));
        return Json{{"token", identity.token}, {"resumed", false}, {"heldRoom", nullptr}};
    }
    if (request.ticket) {
        // Redeeming makes the user this node's in the directory: no claim follows.
        outsideLock(connection, [&] {
            directory_.redeemTicket(*request.ticket, request.userId, *request.token);
            return true;
        });
        // The lock was let go, so the earlier iterator may point at an erased entry and has to be
        // looked up afresh. A user found here now goes through the ordinary resume below.
        it = identities_.find(request.userId);
        if (it == identities_.end()) {
            Identity& identity = adopt(connection, request.userId, *request.token);
            log().info("user {} moved in from another node ({}, game version {})", logText(request.userId),
                       connection.peer(), logText(request.gameVersion));
            return Json{{"token", identity.token}, {"resumed", true}, {"heldRoom", nullptr}};
        }
    } else if (it == identities_.end()) {
        // With a token but no ticket, an id unknown here cannot resume on this node. The
        // directory's answer goes out as Moved, so this branch never reaches the code below.
        Move move = outsideLock(connection, [&] { return directory_.locateUser(request.userId, *request.token); });
        throw Moved(std::move(move), "the session lives on another node");
    }
    // `it` is valid here: each path on which the id was missing has returned or thrown.
    if (!sameSecret(*request.token, it->second.token)) {
        throw RequestError(ErrorCode::BadToken, "wrong or expired session token");
    }
    Identity& identity = it->second;
    // Takeover by a newer connection. The old one loses its pointer first, so connectionLost does
    // nothing when its end is reported later. placeLost then holds or gives up the place;
    // releaseIfUnused is left out, since it could erase the identity that is about to be used.
    if (Connection* old = identity.connection) {
        old->identity = nullptr;
        placeLost(identity);
        old->close(close_code::replaced, "replaced by a newer connection");
    }
    identity.connection = &connection;
    connection.identity = &identity;
    // The newest address is kept because park charges the place to it when this connection is lost
    // in turn.
    identity.address = addressOf(connection.peer());
    log().info("user {} resumed from {} (game version {})", logText(request.userId), connection.peer(),
               logText(request.gameVersion));
    // A named room means that the place is still held but inactive: the user has to rejoin before
    // he can act in it. After a takeover in a room with playerTtl 0 the place is already gone and
    // this is null.
    Json held = identity.room != nullptr ? Json(identity.room->name()) : Json(nullptr);
    return Json{{"token", identity.token}, {"resumed", true}, {"heldRoom", held}};
}

// A new identity for this connection, once the directory has made the user id this node's
// (a claim, or a redeemed ticket).
Identity& Registry::adopt(Connection& connection, const std::string& userId, const std::string& token) {
    // emplace would hand back an existing entry unchanged, so both callers first make sure that
    // the id is not in the map.
    Identity& identity =
        identities_
            .emplace(userId, Identity{userId, token, &connection, nullptr, nullptr, addressOf(connection.peer())})
            .first->second;
    connection.identity = &identity;
    return identity;
}

void Registry::connectionLost(Connection& connection) {
    Identity* identity = connection.identity;
    if (identity == nullptr) {
        return;
    }
    connection.identity = nullptr;
    // placeLost runs first because it may clear identity.room, which releaseIfUnused reads. The
    // identity may be erased by the last call and must not be used after it.
    placeLost(*identity);
    releaseIfUnused(*identity);
}

// The user's live connection is gone (closed, dropped or replaced): his place, if active,
// is held for the room's player TTL, or given up at once when the room keeps none.
void Registry::placeLost(Identity& identity) {
    // Watching is never held over a lost connection. Ending it before the pointer is cleared keeps
    // the rule that each watcher has a connection, on which dismissWatcher, releaseWatchers and
    // shutdown rely.
    stopWatching(identity);
    identity.connection = nullptr;
    Room* room = identity.room;
    if (room == nullptr) {
        return;
    }
    Player* player = room->find(identity);
    // A place that is already inactive keeps the deadline it has.
    if (player == nullptr || !player->active) {
        return;
    }
    if (room->options().playerTtl == 0) {
        removeFromRoom(identity);
        return;
    }
    // With a playerTtl of 30 the place runs out 30 seconds from now; the first sweep after that
    // removes it, unless the user rejoins before.
    room->setActive(*player, false, clock_.now() + std::chrono::seconds(room->options().playerTtl));
    park({room, &identity}, identity.userId, identity.address);
}

void Registry::park(Parking::Spot spot, const std::string& user, const std::string& address) {
    // parking_ hands back the spots that no longer fit its bounds. A spot without a place stands
    // for an empty room, one with a place for a held player. They only get a deadline of now and
    // are not erased here, because callers still use their room and sweep calls this while walking
    // rooms_.
    for (Parking::Spot out : parking_.park(spot, user, address)) {
        if (out.place == nullptr) {
            out.room->emptyExpires = clock_.now();
        } else if (Player* player = out.room->find(*out.place)) {
            player->expires = clock_.now();
        }
        log().info("too much parked by user {} or {}: a place or empty room of theirs runs out now", logText(user),
                   address);
    }
}

// Cuts both sides of the link between user and room, then reports the room to the directory. If
// the room is now empty, roomEmptied may destroy it, so callers must not touch the room
// afterwards.
void Registry::removeFromRoom(Identity& identity) {
    Room* room = identity.room;
    identity.room = nullptr;
    parking_.leave({room, &identity});
    room->remove(identity);
    directory_.roomChanged(*room);
    if (room->empty()) {
        roomEmptied(*room);
    }
}

// Without an emptyRoomTtl the room is erased at once. Otherwise it gets a deadline and is charged
// to its creator, whoever was the last to leave.
void Registry::roomEmptied(Room& room) {
    if (room.options().emptyRoomTtl == 0) {
        eraseRoom(room.name());
        return;
    }
    room.emptyExpires = clock_.now() + std::chrono::seconds(room.options().emptyRoomTtl);
    park({&room, nullptr}, room.creatorUser, room.creatorAddress);
}

void Registry::eraseRoom(const std::string& name) {
    log().info("room removed \"{}\"", logText(name));
    if (auto it = rooms_.find(name); it != rooms_.end()) {
        // The parking spot, the watchers and the short code all refer to the Room object, so they
        // are let go while it still exists.
        parking_.leave({it->second.get(), nullptr});
        releaseWatchers(*it->second);
        codes_.release(it->second->code);
    }
    directory_.releaseRoom(name);  // before the erase: `name` may be the room's own
    rooms_.erase(name);
    // `name` may have died with the room, so nothing after the erase reads it.
    metrics_.rooms = static_cast<std::int64_t>(rooms_.size());
}

void Registry::releaseIfUnused(Identity& identity) {
    if (identity.connection == nullptr && identity.room == nullptr && identity.watching == nullptr) {
        // The id is copied because the erase destroys the identity together with its own string,
        // and the directory still needs it afterwards.
        std::string userId = identity.userId;
        identities_.erase(userId);
        directory_.releaseUser(userId);
    }
}

void Registry::checkRoomSpace(const std::string& name) const {
    if (rooms_.count(name) != 0) {
        throw RequestError(ErrorCode::NameTaken, fmt::format("room name \"{}\" is taken", name));
    }
    // Empty rooms waiting out their TTL count as well. With a limit of 100, a room can be made
    // while 99 exist and is refused at 100.
    if (rooms_.size() >= settings_.limits.maxRooms) {
        throw RequestError(ErrorCode::TooManyRooms, "the server holds its maximum number of rooms");
    }
}

Json Registry::create(Connection& connection, const std::string& name, RoomOptions options) {
    // The identity returned here is not kept: it could be gone by the time the directory has
    // answered.
    roomless(connection, "create a room");
    checkRoomSpace(name);
    if (options.props.jsonBytes() > settings_.limits.maxRoomBytes) {
        throw RequestError(ErrorCode::RoomTooBig,
                           fmt::format("the room's properties would pass {} bytes", settings_.limits.maxRoomBytes));
    }
    // The growing number is the room's age for joinRandom. It is used up even when the creation
    // fails later, so numbers may have gaps. Until the emplace below, no lookup here can find the
    // room.
    auto room = std::make_unique<Room>(name, std::move(options), ++roomsCreated_);
    outsideLock(connection, [&] {
        directory_.claimRoom(*room);
        return true;
    });
    Identity* identity = nullptr;
    try {
        // While the lock was off the user may have entered a room or disconnected, the name may
        // have been taken or the last free room used up, so the checks run again.
        identity = &roomless(connection, "create a room");
        checkRoomSpace(name);
    } catch (const RequestError&) {
        // A room of that name made here meanwhile holds the claim as its own.
        if (rooms_.count(name) == 0) {
            directory_.releaseRoom(name);
        }
        throw;
    }
    // The reference is taken before the pointer moves into the map, which leaves `room` null.
    Room& created = *room;
    // roomEmptied and sweep charge the empty room to this user and address.
    created.creatorUser = identity->userId;
    created.creatorAddress = identity->address;
    created.code = codes_.assign(created);
    rooms_.emplace(name, std::move(room));
    metrics_.rooms = static_cast<std::int64_t>(rooms_.size());
    log().info("room created \"{}\" by user {} (at most {} players)", logText(name), logText(identity->userId),
               created.options().maxPlayers);
    return enter(*identity, created);
}

// Callers have made sure that the user is roomless and the room has space. An empty room waiting
// for its end leaves the parking first, since it is in use again; the directory is told after the
// player is added, so it sees the new state.
Json Registry::enter(Identity& identity, Room& room) {
    parking_.leave({&room, nullptr});
    room.add(identity);
    identity.room = &room;
    directory_.roomChanged(room);
    return roomReply(room, *room.find(identity));
}

Json Registry::join(Connection& connection, const std::string& name) {
    // Refuses early, before a possible directory call. The identity is fetched anew below because
    // roomNamed may let the lock go.
    roomless(connection, "take a place");
    Room& room = roomNamed(connection, name);
    Identity& identity = roomless(connection, "take a place");
    if (!room.options().open) {
        throw RequestError(ErrorCode::RoomClosed, fmt::format("room \"{}\" is closed", name));
    }
    if (room.full(identity.userId)) {
        throw RequestError(ErrorCode::RoomFull, fmt::format("room \"{}\" is full", name));
    }
    return enter(identity, room);
}

Room* Registry::findRoom(const std::string& text) {
    auto it = rooms_.find(text);
    // A name wins over a code: if a room is named like another room's code, the named one is
    // found.
    return it != rooms_.end() ? it->second.get() : codes_.find(text);
}

Room& Registry::roomNamed(Connection& connection, const std::string& text) {
    if (Room* room = findRoom(text)) {
        return *room;
    }
    const Identity& asking = identityOf(connection);
    // Id and token are copied, without the pointers, because the identity itself may be erased
    // while the directory is asked.
    Identity who{asking.userId, asking.token, nullptr, nullptr, nullptr, {}};
    if (auto move = outsideLock(connection, [&] { return directory_.findRoom(text, who); })) {
        throw Moved(*move, fmt::format("room \"{}\" lives on another node", text));
    }
    // A room of that name may have been made here while the lock was off.
    if (Room* room = findRoom(text)) {
        return *room;
    }
    throw RequestError(ErrorCode::NoSuchRoom, fmt::format("no room named \"{}\"", text));
}

// Lets the directory choose first, and chooses among this node's rooms when it gives no answer or
// when the room it names here no longer fits. An answer that names neither another node nor a room
// here means that nothing matches.
Json Registry::joinRandom(Connection& connection, const PropertyMap& match) {
    Identity& asking = roomless(connection, "take a place");
    Identity who{asking.userId, asking.token, nullptr, nullptr, nullptr, {}};
    auto pick = outsideLock(connection, [&] { return directory_.pickRoom(match, who); });
    Identity& identity = roomless(connection, "take a place");
    if (pick) {
        if (pick->elsewhere) {
            throw Moved(*pick->elsewhere, fmt::format("room \"{}\" lives on another node", pick->elsewhere->room));
        }
        if (!pick->here) {
            throw RequestError(ErrorCode::NoSuchRoom, "no room matches");
        }
        // The directory's view of this node trails it by nothing, but a room it names must
        // still qualify here; otherwise this node decides among its own.
        auto it = rooms_.find(*pick->here);
        if (it != rooms_.end() && it->second->matches(match) && !it->second->full(identity.userId)) {
            return enter(identity, *it->second);
        }
    }
    // Takes the oldest room that fits: of orders 3 and 7, the one with 3. Rooms thus fill up in
    // the order they were made.
    Room* best = nullptr;
    for (auto& [name, room] : rooms_) {
        if (room->matches(match) && !room->full(identity.userId) &&
            (best == nullptr || room->order() < best->order())) {
            best = room.get();
        }
    }
    if (best == nullptr) {
        throw RequestError(ErrorCode::NoSuchRoom, "no room matches");
    }
    return enter(identity, *best);
}

void Registry::leave(Connection& connection) {
    Identity& identity = identityOf(connection);
    // A watcher holds no place, since watchless and roomless refuse to combine the two, so ending
    // the watch is all there is to do.
    if (identity.watching != nullptr) {
        stopWatching(identity);
        return;
    }
    // Only the room pointer is asked for, not an active place, so a user who resumed can give up
    // his held place without rejoining.
    if (identity.room == nullptr) {
        throw RequestError(ErrorCode::NotInRoom, "not in a room");
    }
    removeFromRoom(identity);
}

Json Registry::rejoin(Connection& connection) {
    Identity& identity = identityOf(connection);
    refuseWatcher(identity, "take a place");
    if (identity.room == nullptr) {
        throw RequestError(ErrorCode::NoPlaceHeld, "no place held to rejoin");
    }
    Room& room = *identity.room;
    Player* player = room.find(identity);
    // `player` is not null here: identity.room is set when the player is added and cleared when
    // his place is removed.
    if (player->active) {
        throw RequestError(ErrorCode::AlreadyInRoom, "the place is already active");
    }
    // The place leaves the parking before it becomes active, so it no longer counts against the
    // user's bounds nor can be pushed out by them.
    parking_.leave({&room, &identity});
    room.setActive(*player, true);
    return roomReply(room, *room.find(identity));
}

Identity& Registry::watchless(Connection& connection) {
    Identity& identity = identityOf(connection);
    if (identity.room != nullptr || identity.watching != nullptr) {
        throw RequestError(ErrorCode::AlreadyInRoom,
                           identity.room != nullptr ? "a player cannot watch" : "already watching");
    }
    return identity;
}

Json Registry::watch(Connection& connection, const std::string& name) {
    // Checked before and after roomNamed for the same reason as in join.
    watchless(connection);
    Room& room = roomNamed(connection, name);
    Identity& identity = watchless(connection);
    if (!room.options().open) {
        throw RequestError(ErrorCode::RoomClosed, fmt::format("room \"{}\" is closed", name));
    }
    // With a limit of 8, the eighth watcher is let in and the ninth refused.
    if (room.watchers().size() >= static_cast<std::size_t>(settings_.limits.maxWatchers)) {
        throw RequestError(ErrorCode::WatchersFull,
                           fmt::format("room \"{}\" has its {} watchers", name, settings_.limits.maxWatchers));
    }
    std::int32_t id = room.addWatcher(identity);
    identity.watching = &room;
    log().info("user {} watches room \"{}\"", logText(identity.userId), logText(name));
    return Json{{"room", room.watcherSnapshot()}, {"watcher", id}};
}

void Registry::dismissWatcher(Connection& connection, std::int32_t id) {
    auto [room, player] = activePlace(connection);
    if (!room->isMaster(*player)) {
        throw RequestError(ErrorCode::NotMaster, "only the master may send a watcher away");
    }
    auto it =
        std::find_if(room->watchers().begin(), room->watchers().end(), [&](const Watcher& w) { return w.id == id; });
    if (it == room->watchers().end()) {
        throw RequestError(ErrorCode::NoSuchWatcher, fmt::format("no watcher {} in this room", id));
    }
    // The reference is taken now because stopWatching removes the entry that `it` points to. The
    // user stays connected and keeps his identity.
    Identity& watcher = *it->identity;
    watcher.connection->push(removedPush(ErrorCode::WatcherRemoved, "removed by the master"));
    stopWatching(watcher);
}

void Registry::refuseWatcher(const Identity& identity, const char* what) const {
    if (identity.watching != nullptr) {
        throw RequestError(ErrorCode::WatcherCannot, fmt::format("a watcher cannot {}", what));
    }
}

void Registry::stopWatching(Identity& identity) {
    // Does nothing for a user who is not watching, so placeLost can call it for everyone.
    // Otherwise the room's list must still hold him, for findWatcher's result is used unchecked.
    if (Room* room = std::exchange(identity.watching, nullptr)) {
        room->removeWatcher(room->findWatcher(identity)->id);
    }
}

void Registry::releaseWatchers(Room& room) {
    Message gone = removedPush(ErrorCode::NoSuchRoom, "room gone");
    // stopWatching takes the entry out of the list being read, so the loop starts at the front
    // again each time and ends when the list is empty.
    while (!room.watchers().empty()) {
        Identity& watcher = *room.watchers().front().identity;
        watcher.connection->push(gone);
        stopWatching(watcher);
    }
}

// The gate for operations that need a player who is present: a held but inactive place is refused
// with a hint to rejoin. The returned pointers are good only while the state lock is held.
std::pair<Room*, Player*> Registry::activePlace(Connection& connection) {
    Identity& identity = identityOf(connection);
    refuseWatcher(identity, "change the room");
    Player* player = identity.room != nullptr ? identity.room->find(identity) : nullptr;
    if (player == nullptr || !player->active) {
        throw RequestError(ErrorCode::NotInRoom,
                           identity.room != nullptr ? "not in a room: rejoin first" : "not in a room");
    }
    return {identity.room, player};
}

void Registry::requireMasterRights(const Room& room, const Player& player) {
    // Without masterOnly every active player may change the room. setPlayerProps does not ask
    // this, since it changes only the caller's own map.
    if (room.options().masterOnly && !room.isMaster(player)) {
        throw RequestError(ErrorCode::NotMaster, "only the master may change this room");
    }
}

void Registry::checkKeyCount(const PropertyMap& stored, const PropertyMap& changes) const {
    if (stored.sizeAfterMerge(changes) > settings_.limits.maxKeys) {
        throw RequestError(ErrorCode::TooManyKeys,
                           fmt::format("the map would hold more than {} keys", settings_.limits.maxKeys));
    }
}

void Registry::checkRoomBytes(const Room& room, const PropertyMap& stored, const PropertyMap& changes) const {
    // Takes the touched map's old size off the room's total and adds its size after the merge: 900
    // - 200 + 350 = 1050, refused at a limit of 1000. `stored` has to be one of this room's own
    // maps, or the unsigned subtraction could wrap.
    std::size_t after = room.propertyBytes() - stored.jsonBytes() + stored.jsonBytesAfterMerge(changes);
    if (after > settings_.limits.maxRoomBytes) {
        throw RequestError(ErrorCode::RoomTooBig,
                           fmt::format("the room's properties would pass {} bytes", settings_.limits.maxRoomBytes));
    }
}

void Registry::setRoomProps(Connection& connection, const PropertyMap& changes) {
    auto [room, player] = activePlace(connection);
    requireMasterRights(*room, *player);
    // Rights, key count and size are all checked before the merge, so a refused change leaves the
    // room as it was.
    checkKeyCount(room->props(), changes);
    checkRoomBytes(*room, room->props(), changes);
    room->mergeProps(changes);
    directory_.roomChanged(*room);
}

// Runs with the state lock merely shared, so it may change this one room but none of the
// Registry's own maps. The directory is not told of player properties.
void Registry::setPlayerProps(Connection& connection, const PropertyMap& changes) {
    auto [room, player] = activePlace(connection);
    checkKeyCount(player->props, changes);
    checkRoomBytes(*room, player->props, changes);
    room->mergePlayerProps(*player, changes);
}

void Registry::setOpen(Connection& connection, bool open) {
    auto [room, player] = activePlace(connection);
    requireMasterRights(*room, *player);
    room->setOpen(open);
    directory_.roomChanged(*room);
}

void Registry::setVisible(Connection& connection, bool visible) {
    auto [room, player] = activePlace(connection);
    requireMasterRights(*room, *player);
    room->setVisible(visible);
    directory_.roomChanged(*room);
}

void Registry::setMaxPlayers(Connection& connection, int maxPlayers) {
    auto [room, player] = activePlace(connection);
    requireMasterRights(*room, *player);
    // The list includes inactive players whose places are held: with three places taken, 2 is
    // refused and 3 accepted. maxPlayers must not be negative on entry, as the cast would make it
    // huge.
    if (static_cast<std::size_t>(maxPlayers) < room->players().size()) {
        throw RequestError(ErrorCode::BadField, "maxPlayers " + std::to_string(maxPlayers) + " is below the " +
                                                    std::to_string(room->players().size()) + " players in the room");
    }
    room->setMaxPlayers(maxPlayers);
    directory_.roomChanged(*room);
}

// Any active player may raise an event, even in a masterOnly room. Like setPlayerProps it runs
// under the shared lock.
void Registry::raiseEvent(Connection& connection, const EventRequest& event) {
    auto [room, player] = activePlace(connection);
    room->deliver(*player, event);
}

std::size_t Registry::memberCount() const {
    std::size_t members = 0;
    for (const auto& entry : rooms_) members += entry.second->players().size();
    return members;
}

void Registry::sweep() {
    auto now = clock_.now();
    // Names are copied here and erased after the loop, because eraseRoom takes entries out of
    // rooms_ and destroys the room's own name.
    std::vector<std::string> expired;
    for (auto& [name, room] : rooms_) {
        if (!room->empty()) {
            expirePlaces(*room, now);
            if (!room->empty()) {
                continue;
            }
            // The room lost its last place in this sweep, so its empty time starts now. With a TTL
            // of 0 the deadline equals now and the check below removes it in the same sweep; with
            // 60 it stays for a minute and is parked.
            room->emptyExpires = now + std::chrono::seconds(room->options().emptyRoomTtl);
            if (room->options().emptyRoomTtl > 0) {
                park({room.get(), nullptr}, room->creatorUser, room->creatorAddress);
            }
        }
        if (room->emptyExpires <= now) {
            expired.push_back(name);
        }
    }
    for (const auto& name : expired) {
        eraseRoom(name);
    }
}

void Registry::expirePlaces(Room& room, Clock::time_point now) {
    // The identity's room pointer is cleared before releaseIfUnused, which would otherwise keep
    // the user. One who resumed but never rejoined still has a connection and gets the push; one
    // without a connection is erased, so the pointer must not be used after that call.
    for (Identity* identity : room.expire(now)) {
        parking_.leave({&room, identity});
        identity->room = nullptr;
        if (identity->connection != nullptr) {
            identity->connection->push(removedPush(ErrorCode::NoPlaceHeld, "place expired"));
        }
        releaseIfUnused(*identity);
    }
    // Reported even when no place ran out, so each sweep tells the directory of every room that
    // had players when it began.
    directory_.roomChanged(room);
}

// Only sends messages: rooms, places and identities stay as they are. Players with an inactive
// place are passed over, even if they are connected again, and users outside any room get nothing.
void Registry::shutdown() {
    Message removed = std::make_shared<const std::string>(
        Json{{"push", "removed"}, {"code", close_code::stopping}, {"reason", "server stopping"}}.dump());
    for (auto& [name, room] : rooms_) {
        for (const Player& p : room->players()) {
            if (p.active && p.identity->connection != nullptr) {
                p.identity->connection->push(removed);
            }
        }
        for (const Watcher& w : room->watchers()) {
            w.identity->connection->push(removed);
        }
    }
}

}  // namespace qa::roomd
