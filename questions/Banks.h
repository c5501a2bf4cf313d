#pragma once
// The question banks as one table. Every place that offers, stores, matches or draws banks
// iterates it: the create, enter and room screens' bank toggles, the room flags a room is
// created with, the lobby keys random entry matches on, the master's draw, the lists of
// `QuestionBank` and `qagame --list-questions`. A new bank is a row here, its data file in
// questions/data and a toggle named as its `toggle` in each bank toggle group of the scenes.
//
// The order of the rows is the order of the room flags, of the lobby keys and of the toggle
// indices (personal, couple, marriage, party), and, weighted, of the master's draw: changing
// it changes what rooms and seeded draws see. Constant data: any thread may read it.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace qa {

// The rooms that may draw from a bank: every room, couple rooms only, or the other rooms only.
// A bank that does not fit a room's type is stored as off whatever its toggle shows.
enum class BankRooms { every, couple, notCouple };

struct Bank {
    std::string_view name;        // the name a player reads: personal, couple, marriage, party
    std::string_view listName;    // the list's own name, also accepted: group, marry
    std::string_view keyPrefix;   // question key: the prefix followed by the row's position
    std::string_view sourceLine;  // appended to a drawn question's text
    int weight;                   // entries in the master's draw: the personal bank counts twice
    const char* lobbyKey;         // the room flag that allows the bank, also a lobby key
    const char* toggle;           // the bank's toggle in each bank toggle group of the scenes
    std::string_view dataFile;    // the rows, in questions/data
    BankRooms rooms;
    bool namesPartner;  // drawn outside a couple room, the question says which player it means

    bool fits(bool coupleRoom) const { return rooms == BankRooms::every || (rooms == BankRooms::couple) == coupleRoom; }
};

// clang-format off
inline constexpr auto banks = std::to_array<Bank>({
    {"personal", "personal", "PersonalQuestion", "\n\n来自个人题库", 2, "PersonalBank", "PersonalBank",
     "personal.json", BankRooms::every, false},
    {"couple", "couple", "CoupleQuestion", "\n\n来自双人题库", 1, "CoupleBank", "CoupleBank",
     "couple.json", BankRooms::every, true},
    {"marriage", "marry", "MarryQuestion", "\n\n来自婚姻题库", 1, "MarryBank", "MarryBank",
     "marry.json", BankRooms::couple, false},
    // Rooms call the group list the party bank, and so do its keys.
    {"party", "group", "PartyQuestion", "\n\n来自多人题库", 1, "PartyBank", "PartyBank",
     "group.json", BankRooms::notCouple, false},
});
// clang-format on

inline constexpr std::size_t bankCount = banks.size();

// The row of a bank by either of its names; the table's size for a name that is no bank.
constexpr std::size_t bankIndex(std::string_view name) {
    for (std::size_t i = 0; i < bankCount; ++i)
        if (banks[i].name == name || banks[i].listName == name) return i;
    return bankCount;
}

// The banks some screens and records single out by name.
inline constexpr const Bank& personalBank = banks[bankIndex("personal")];
inline constexpr const Bank& coupleBank = banks[bankIndex("couple")];
inline constexpr const Bank& marryBank = banks[bankIndex("marry")];
inline constexpr const Bank& partyBank = banks[bankIndex("party")];

// One flag per row of the table: the banks a room creation or a wish names.
using BankChoice = std::array<bool, bankCount>;

// The compiled-in rows of a bank (questions/data/<dataFile>).
std::span<const std::string_view> bankRows(const Bank& bank);

}  // namespace qa
