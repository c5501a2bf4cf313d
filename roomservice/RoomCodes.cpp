/*
 * Hands out random room codes and finds rooms by what a person typed. The map holds plain Room
 * pointers, so a code must be released before its room is destroyed.
 */
#include "roomservice/RoomCodes.h"

namespace qa::roomd {

RoomCodes::RoomCodes(std::size_t maxRooms) : length_(minLength) {
    std::size_t codes = 1;
    for (std::size_t i = 0; i < minLength; ++i) {
        codes *= alphabet.size();
    }
    // 31 characters give 923521 codes of length 4, enough for 115440 rooms; one room more makes
    // the length 5.
    for (; codes < maxRooms * 8; codes *= alphabet.size()) {
        ++length_;
    }
}

std::string RoomCodes::assign(Room& room) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string code(length_, ' ');
    do {
        for (char& c : code) {
            c = alphabet[pick(random_)];
        }
    } while (rooms_.count(code) != 0);
    rooms_.emplace(code, &room);
    return code;
}

void RoomCodes::release(const std::string& code) { rooms_.erase(code); }

Room* RoomCodes::find(std::string_view typed) const {
    auto code = normalised(typed);
    if (!code) {
        return nullptr;
    }
    auto it = rooms_.find(*code);
    return it == rooms_.end() ? nullptr : it->second;
}

std::optional<std::string> RoomCodes::normalised(std::string_view typed) const {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') {
            continue;
        }
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        // Look-alikes such as O or 0 are rejected, not converted. At length 4, "k7-mp" becomes
        // "K7MP", and a fifth character fails at once.
        if (alphabet.find(upper) == std::string_view::npos || code.size() == length_) {
            return std::nullopt;
        }
        code += upper;
    }
    if (code.size() != length_) {
        return std::nullopt;
    }
    return code;
}

}  // namespace qa::roomd
