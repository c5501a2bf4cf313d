#pragma once
// What must be unique or findable across the nodes of a cluster: user ids in use (with a
// digest of their session token, for rejoining through any node), room names with the node
// that holds each room, and what random matching needs. Rooms themselves, their members and
// their traffic stay on their node; the registry asks the directory only when a user or a
// room is not its own. The look-ups and claims may wait on another machine, so the registry
// calls them with the state lock let go (from any network thread, several at once); the
// changes and releases are called under the state lock and must not wait.
//
// A lone node has the LocalDirectory, which knows of nothing elsewhere, so it behaves exactly
// as a node without any directory. The cluster's lives in Redis (RedisDirectory.h).
//
// Every call either finishes within the directory's bound or refuses with
// ErrorCode::DirectoryUnavailable; calls that only tell the directory about a change
// (`roomChanged`, the releases) never refuse: what they could not write is written again
// when the directory comes back.

#include <optional>
#include <string>

#include "roomservice/Errors.h"
#include "roomservice/PropertyMap.h"

namespace qa::roomd {

class Room;
struct Identity;

// Where the user must go instead: another node's public address, and the one-time ticket
// that lets him in there as himself. `room`: the room to join once there (none for a resume).
struct Move {
    std::string address;
    std::string ticket;
    std::string room;
};

// A refusal that carries a move: the reply gets a "move" object next to its code.
class Moved : public RequestError {
public:
    Moved(Move move, const std::string& detail) : RequestError(ErrorCode::Moved, detail), move_(std::move(move)) {}
    Json json() const;

private:
    Move move_;
};

// The outcome of random matching across the cluster: a room here, a move, or neither (no room
// matches).
struct RoomPick {
    std::optional<std::string> here;
    std::optional<Move> elsewhere;
};

class Directory {
public:
    virtual ~Directory() = default;

    // Whether the look-ups and claims wait on another machine.
    virtual bool waits() const = 0;

    // A fresh connect: 4102 when the user id is in use on another node.
    virtual void claimUser(const std::string& userId, const std::string& token) = 0;
    // A connect with a token for a user id this node does not hold: the move to his node, or
    // 4105 when no node holds him with that token.
    virtual Move locateUser(const std::string& userId, const std::string& token) = 0;
    // A connect that follows a move: takes the user over from the node that gave the ticket
    // (no claimUser follows);
    // 4105 for a ticket that is unknown, spent, expired, or not this user's or this node's;
    // 4102 when the user id has been claimed afresh on another node since the ticket was given.
    virtual void redeemTicket(const std::string& ticket, const std::string& userId, const std::string& token) = 0;
    virtual void releaseUser(const std::string& userId) = 0;

    // 4311 when the name is taken on another node.
    virtual void claimRoom(const Room& room) = 0;
    // Its open or visible flag, its fill or one of its lobby properties changed.
    virtual void roomChanged(const Room& room) = 0;
    virtual void releaseRoom(const std::string& name) = 0;
    // A room of that name on another node, for `who` to move to; none when no node has it.
    virtual std::optional<Move> findRoom(const std::string& name, const Identity& who) = 0;
    // None: this node alone decides (it knows every room).
    virtual std::optional<RoomPick> pickRoom(const PropertyMap& match, const Identity& who) = 0;
};

class LocalDirectory final : public Directory {
public:
    bool waits() const override { return false; }
    void claimUser(const std::string&, const std::string&) override {}
    Move locateUser(const std::string&, const std::string&) override {
        throw RequestError(ErrorCode::BadToken, "wrong or expired session token");
    }
    void redeemTicket(const std::string&, const std::string&, const std::string&) override {
        throw RequestError(ErrorCode::BadToken, "this server is no member of a cluster: no ticket is valid");
    }
    void releaseUser(const std::string&) override {}
    void claimRoom(const Room&) override {}
    void roomChanged(const Room&) override {}
    void releaseRoom(const std::string&) override {}
    std::optional<Move> findRoom(const std::string&, const Identity&) override { return std::nullopt; }
    std::optional<RoomPick> pickRoom(const PropertyMap&, const Identity&) override { return std::nullopt; }
};

}  // namespace qa::roomd
