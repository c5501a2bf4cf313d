/*
 * Limits how many spots one user and one address can have parked, giving up the oldest first. Each
 * spot is in owners_ and in both lines, so removal goes through leave(), which keeps the three in
 * step.
 */
#include "roomservice/Parking.h"

#include <algorithm>

namespace qa::roomd {

std::vector<Parking::Spot> Parking::park(Spot spot, const std::string& user, const std::string& address) {
    // Parking a spot again moves it to the back instead of counting it twice.
    leave(spot);
    owners_[{spot.room, spot.place}] = {user, address};
    byUser_[user].push_back(spot);
    byAddress_[address].push_back(spot);
    std::vector<Spot> out;
    trim(byUser_, user, perUser_, out);
    trim(byAddress_, address, perAddress_, out);
    return out;
}

void Parking::trim(std::map<std::string, Line>& lines, const std::string& owner, std::size_t most,
                   std::vector<Spot>& out) {
    // Looked up afresh each round, because leave() erases a line that becomes empty and would
    // invalidate the iterator.
    for (auto it = lines.find(owner); it != lines.end() && it->second.size() > most; it = lines.find(owner)) {
        Spot oldest = it->second.front();
        leave(oldest);
        out.push_back(oldest);
    }
}

void Parking::leave(Spot spot) {
    auto it = owners_.find({spot.room, spot.place});
    if (it == owners_.end()) {
        return;
    }
    drop(byUser_, it->second.first, spot);
    drop(byAddress_, it->second.second, spot);
    owners_.erase(it);
}

void Parking::drop(std::map<std::string, Line>& lines, const std::string& owner, Spot spot) {
    auto it = lines.find(owner);
    if (it == lines.end()) {
        return;
    }
    auto& line = it->second;
    line.erase(std::remove(line.begin(), line.end(), spot), line.end());
    // Empty lines go, so the map does not grow with every owner ever seen.
    if (line.empty()) {
        lines.erase(it);
    }
}

// "::1:5000" gives "::1"; text without a colon comes back whole.
std::string addressOf(const std::string& peer) {
    auto colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

}  // namespace qa::roomd
