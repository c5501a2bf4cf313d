#pragma once
// What clients leave on the server without a connection: empty rooms living on their TTL and
// inactive places held for rejoining. Each is charged to a user id (a room to its creator) and
// to an address; past the bound of either, the oldest of that owner is given up, so one
// identity or one address holds only so much of the server's memory however many rooms it
// creates and leaves. Lives under the state lock with the registry.

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qa::roomd {

struct Identity;
class Room;

class Parking {
public:
    // An empty room (place null) or a player's inactive place in it.
    struct Spot {
        Room* room = nullptr;
        Identity* place = nullptr;
        bool operator==(const Spot& other) const { return room == other.room && place == other.place; }
    };

    Parking(std::size_t perUser, std::size_t perAddress) : perUser_(perUser), perAddress_(perAddress) {}

    // Charges `spot` to its owners; returns the spots they must give up now, oldest first
    // (no longer charged).
    std::vector<Spot> park(Spot spot, const std::string& user, const std::string& address);
    // The spot is in use again or gone; nothing when it was not parked.
    void leave(Spot spot);

private:
    using Line = std::deque<Spot>;
    void trim(std::map<std::string, Line>& lines, const std::string& owner, std::size_t most, std::vector<Spot>& out);
    static void drop(std::map<std::string, Line>& lines, const std::string& owner, Spot spot);

    std::size_t perUser_;
    std::size_t perAddress_;
    std::map<std::string, Line> byUser_;
    std::map<std::string, Line> byAddress_;
    std::map<std::pair<Room*, Identity*>, std::pair<std::string, std::string>> owners_;
};

// The address part of a peer's "address:port" text.
std::string addressOf(const std::string& peer);

}  // namespace qa::roomd
