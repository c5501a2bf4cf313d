#pragma once
// Short room codes: a few letters and digits that a person reads aloud or types on a phone
// (the invite link and the join dialog carry them), where a room's name may be long, Chinese
// or full of spaces. Each room of this node gets one at creation and keeps it while it lives;
// a code is never given to two rooms at once. Codes leave out look-alike characters (0 and O,
// 1, I and L), and what a person types is read in upper or lower case, with spaces and dashes
// ignored. Touched under the state lock held alone, like the registry that owns it.

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qa::roomd {

class Room;

class RoomCodes {
public:
    static constexpr std::string_view alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
    static constexpr std::size_t minLength = 4;

    // Codes of minLength characters, or longer so at most one in eight is in use when the node holds `maxRooms`.
    explicit RoomCodes(std::size_t maxRooms);

    std::size_t length() const { return length_; }
    // Draws a code no other room holds and gives it to `room`.
    std::string assign(Room& room);
    void release(const std::string& code);
    // The room whose code `typed` is, once read as above; none for anything else.
    Room* find(std::string_view typed) const;
    // `typed` in the codes' own form (upper case, no spaces or dashes), when it can be a code.
    std::optional<std::string> normalised(std::string_view typed) const;

private:
    std::size_t length_;
    std::unordered_map<std::string, Room*> rooms_;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace qa::roomd
