/*
 * Keeps the membership, properties and flags of one room and turns changes to them into JSON
 * pushes. A mutator changes the state first, then broadcasts, and where players came, went or
 * changed activity it ends with reviewMaster(), so clients hear the cause before any
 * masterChanged. Each push or event is encoded once and the same immutable text is shared by its
 * recipients. Players are stored by value in joining order, so a Player pointer or reference can
 * go stale once someone is added or removed.
 */
#include "roomservice/Room.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "roomservice/Connection.h"

namespace qa::roomd {
namespace {

Message encode(const Json& push) { return std::make_shared<const std::string>(push.dump()); }

// The same text as encode() of the event push, written straight from the map.
Message encodeEvent(const EventRequest& event, std::int32_t sender) {
    // Doubled braces are fmt's escape for a literal one: code 7 from actor 3 opens with
    // {"push":"event","code":7,"data": and closes with ,"sender":3} after the data.
    std::string text = fmt::format(R"({{"push":"event","code":{},"data":)", event.code);
    event.data.appendJson(text);
    fmt::format_to(std::back_inserter(text), R"(,"sender":{}}})", sender);
    return std::make_shared<const std::string>(std::move(text));
}

// A message for an inactive player is dropped, not queued.
void sendTo(const Player& player, const Message& message) {
    if (player.active && player.identity->connection != nullptr) {
        player.identity->connection->push(message);
    }
}

}  // namespace

Json playerJson(const Player& player) {
    return Json{{"actor", player.actor},
                {"userId", player.identity->userId},
                {"active", player.active},
                {"props", player.props.toJson()}};
}

Json watcherJson(const Watcher& watcher) { return Json{{"watcher", watcher.id}, {"userId", watcher.identity->userId}}; }

Room::Room(std::string name, RoomOptions options, std::uint64_t order)
    : name_(std::move(name)), options_(std::move(options)), order_(order) {
    players_.reserve(static_cast<std::size_t>(options_.maxPlayers));
}

// Counts the seated players, inactive ones included, plus a place kept for each expected user who
// is neither seated nor the one joining. With maxPlayers 4, two seated and B and C expected, a
// stranger meets 2 + 2 >= 4 and is refused, while B meets 2 + 1 and fits.
bool Room::full(const std::string& joiningUser) const {
    auto seated = [&](const std::string& user) {
        return std::any_of(players_.begin(), players_.end(),
                           [&](const Player& p) { return p.identity->userId == user; });
    };
    auto kept = std::count_if(options_.expectedUsers.begin(), options_.expectedUsers.end(),
                              [&](const std::string& user) { return user != joiningUser && !seated(user); });
    return players_.size() + static_cast<std::size_t>(kept) >= static_cast<std::size_t>(options_.maxPlayers);
}

bool Room::matches(const PropertyMap& match) const {
    if (!options_.visible || !options_.open) {
        return false;
    }
    const auto& lobby = options_.lobbyKeys;
    // An empty match accepts any open, visible room. A wanted key outside lobbyKeys fails even if
    // the room holds that very value.
    return std::all_of(match.begin(), match.end(), [&](const PropertyMap::Entry& wanted) {
        if (std::find(lobby.begin(), lobby.end(), wanted.first) == lobby.end()) {
            return false;
        }
        const Value* have = props().find(wanted.first);
        return have != nullptr && *have == wanted.second;
    });
}

Player* Room::find(const Identity& identity) {
    auto it = std::find_if(players_.begin(), players_.end(), [&](const Player& p) { return p.identity == &identity; });
    return it == players_.end() ? nullptr : &*it;
}

// Stores a pointer, so the identity must outlive the place. The newcomer is left out of
// playerJoined, but does get masterChanged if the role passes to him from an inactive master.
void Room::add(Identity& identity) {
    players_.push_back(Player{nextActor_++, &identity, true, {}, {}});
    broadcast(Json{{"push", "playerJoined"}, {"player", playerJson(players_.back())}}, &players_.back());
    reviewMaster();
}

// The player must be the element inside players_, as find() returns it: broadcast() leaves him out
// by address, and reviewMaster() reads the activity from the list.
void Room::setActive(Player& player, bool active, Clock::time_point expires) {
    player.active = active;
    player.expires = expires;
    broadcast(Json{{"push", "playerActivity"}, {"actor", player.actor}, {"active", active}}, &player);
    reviewMaster();
}

void Room::remove(const Identity& identity) {
    auto it = std::find_if(players_.begin(), players_.end(), [&](const Player& p) { return p.identity == &identity; });
    if (it == players_.end()) {
        return;
    }
    // Copied before the erase, which invalidates the iterator; the push goes out afterwards, so
    // the one leaving no longer receives it.
    std::int32_t actor = it->actor;
    players_.erase(it);
    broadcast(Json{{"push", "playerLeft"}, {"actor", actor}});
    reviewMaster();
}

// A place runs out at the exact moment of expires, not after it. The returned identities are not
// altered here, so their room pointers are left to the caller.
std::vector<Identity*> Room::expire(Clock::time_point now) {
    std::vector<Identity*> gone;
    for (const Player& p : players_) {
        if (!p.active && p.expires <= now) {
            gone.push_back(p.identity);
        }
    }
    // Removal waits for a second pass because remove() erases from players_, which would break the
    // loop above.
    for (Identity* identity : gone) {
        remove(*identity);
    }
    return gone;
}

// The master is whoever the rules of docs/protocol.md name: the role moves only when its
// holder is gone for good, or (without the fixed-master option) turns inactive while an
// active player is there to take it. Earliest joined first.
void Room::reviewMaster() {
    if (players_.empty()) {
        // Actor ids start at 1, so 0 stands for no master. The next player to join then takes the
        // role without a masterChanged push.
        master_ = 0;
        return;
    }
    auto current = std::find_if(players_.begin(), players_.end(), [&](const Player& p) { return p.actor == master_; });
    auto firstActive = std::find_if(players_.begin(), players_.end(), [](const Player& p) { return p.active; });
    const Player* pick = nullptr;
    if (current == players_.end()) {
        // With the master gone, a room of inactive players still gets one: the earliest joined. If
        // actor 2 is picked that way and actor 3 becomes active first, the branch below hands the
        // role to 3, unless fixedMaster is set.
        pick = firstActive != players_.end() ? &*firstActive : &players_.front();
    } else if (!current->active && !options_.fixedMaster && firstActive != players_.end()) {
        pick = &*firstActive;
    }
    if (pick == nullptr || pick->actor == master_) {
        return;
    }
    bool hadMaster = master_ != 0;
    master_ = pick->actor;
    if (hadMaster) {
        broadcast(Json{{"push", "masterChanged"}, {"actor", master_}});
    }
}

std::int32_t Room::addWatcher(Identity& identity) {
    watchers_.push_back(Watcher{nextWatcher_++, &identity});
    // The newcomer is excluded by id. Watcher ids start at 1, so broadcast()'s default of 0
    // excludes nobody.
    broadcast(Json{{"push", "watcherJoined"}, {"watcher", watcherJson(watchers_.back())}}, nullptr,
              watchers_.back().id);
    return watchers_.back().id;
}

bool Room::removeWatcher(std::int32_t id) {
    auto it = std::find_if(watchers_.begin(), watchers_.end(), [&](const Watcher& w) { return w.id == id; });
    if (it == watchers_.end()) {
        return false;
    }
    watchers_.erase(it);
    broadcast(Json{{"push", "watcherLeft"}, {"watcher", id}});
    return true;
}

const Watcher* Room::findWatcher(const Identity& identity) const {
    auto it =
        std::find_if(watchers_.begin(), watchers_.end(), [&](const Watcher& w) { return w.identity == &identity; });
    return it == watchers_.end() ? nullptr : &*it;
}

void Room::mergeProps(const PropertyMap& changes) {
    options_.props.merge(changes);
    // Carries only the changes, not the merged result, and goes to the player who asked for them
    // too.
    broadcast(Json{{"push", "roomPropsChanged"}, {"changed", changes.toJson()}});
}

void Room::mergePlayerProps(Player& player, const PropertyMap& changes) {
    player.props.merge(changes);
    broadcast(Json{{"push", "playerPropsChanged"}, {"actor", player.actor}, {"changed", changes.toJson()}});
}

void Room::setOpen(bool open) {
    options_.open = open;
    pushFlags();
}

void Room::setVisible(bool visible) {
    options_.visible = visible;
    pushFlags();
}

// Sends both flags whichever was set, even when the value is the same as before.
void Room::pushFlags() {
    broadcast(Json{{"push", "roomFlagsChanged"}, {"open", options_.open}, {"visible", options_.visible}});
}

// Targets take precedence over the group. The loop runs over players, so an actor listed twice
// gets the event once, an unknown id is ignored, and a sender who lists himself is served.
void Room::deliver(const Player& sender, const EventRequest& event) {
    Message message = encodeEvent(event, sender.actor);
    for (const Player& p : players_) {
        bool addressed = false;
        if (!event.targets.empty()) {
            addressed = std::find(event.targets.begin(), event.targets.end(), p.actor) != event.targets.end();
        } else if (event.group == 0) {
            addressed = p.actor != sender.actor;
        } else if (event.group == 1) {
            addressed = true;
        } else {
            // Group 2 reaches the master alone, who may be the sender himself.
            addressed = p.actor == master_;
        }
        if (addressed) {
            sendTo(p, message);
        }
    }
    // A watcher sees what is said to the whole room, never what is addressed to someone.
    if (event.targets.empty() && event.group != 2) {
        for (const Watcher& w : watchers_) {
            // Unlike sendTo(), this has no null check: a watcher has to be removed before his
            // identity's connection is cleared.
            w.identity->connection->push(message);
        }
    }
}

// Recomputed from scratch on each call, with inactive players' properties counted as well.
std::size_t Room::propertyBytes() const {
    std::size_t bytes = props().jsonBytes();
    for (const Player& p : players_) {
        bytes += p.props.jsonBytes();
    }
    return bytes;
}

Json Room::snapshot(const Player& you) const { return snapshotFor(you.actor); }

Json Room::watcherSnapshot() const { return snapshotFor(0); }

Json Room::snapshotFor(std::int32_t you) const {
    // Built as an explicit array, so a room without watchers shows an empty list.
    Json watchers = Json::array();
    for (const Watcher& w : watchers_) {
        watchers.push_back(watcherJson(w));
    }
    Json players = Json::array();
    for (const Player& p : players_) {
        players.push_back(playerJson(p));
    }
    return Json{{"name", name_},
                {"code", code},
                {"maxPlayers", options_.maxPlayers},
                {"open", options_.open},
                {"visible", options_.visible},
                {"master", master_},
                {"you", you},
                {"fixedMaster", options_.fixedMaster},
                {"masterOnly", options_.masterOnly},
                {"emptyRoomTtl", options_.emptyRoomTtl},
                {"playerTtl", options_.playerTtl},
                {"lobbyKeys", options_.lobbyKeys},
                {"props", props().toJson()},
                {"players", std::move(players)},
                {"watchers", std::move(watchers)}};
}

// The excluded player is matched by address, so a pointer to a copy would exclude nobody.
void Room::broadcast(const Json& push, const Player* except, std::int32_t exceptWatcher) {
    Message message = encode(push);
    for (const Player& p : players_) {
        if (&p != except) {
            sendTo(p, message);
        }
    }
    for (const Watcher& w : watchers_) {
        if (w.id != exceptWatcher) {
            w.identity->connection->push(message);
        }
    }
}

}  // namespace qa::roomd
