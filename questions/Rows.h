#pragma once
// The four question banks as constant data of the program. The rows are compiled in from
// questions/data/*.json when the program is built, so every build holds the same rows in the
// same order; that is what lets a question key (prefix + position) name the same question on
// every player's device, in the question events and in the personal answers stored on the
// device. The spans refer to static storage: nothing owns, copies or changes a row, and a
// position below a list's size stays valid for the whole run. Any thread may read them.

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace qa {

std::span<const std::string_view> personalRows();
std::span<const std::string_view> coupleRows();
std::span<const std::string_view> groupRows();
std::span<const std::string_view> marryRows();

inline constexpr std::string_view personalKeyPrefix = "PersonalQuestion";
inline constexpr std::string_view coupleKeyPrefix = "CoupleQuestion";
inline constexpr std::string_view marryKeyPrefix = "MarryQuestion";
// Rooms call the group list the party bank, and so do its keys.
inline constexpr std::string_view partyKeyPrefix = "PartyQuestion";

// Appended to a drawn question's text to tell the players which bank it came from.
inline constexpr std::string_view personalSourceLine = "\n\n来自个人题库";
inline constexpr std::string_view coupleSourceLine = "\n\n来自双人题库";
inline constexpr std::string_view marrySourceLine = "\n\n来自婚姻题库";
inline constexpr std::string_view partySourceLine = "\n\n来自多人题库";

// "PersonalQuestion" and 17 give "PersonalQuestion17": decimal, no separator, no padding.
std::string questionKey(std::string_view prefix, std::size_t position);

struct QuestionList {
    std::string_view bank;        // the name a player reads: personal, couple, marriage, party
    std::string_view listName;    // the list's own name, also accepted: group, marry
    std::string_view keyPrefix;
    std::string_view sourceLine;
    std::span<const std::string_view> rows;
};

// By either of its names; nullptr for a name that is not one of the four banks.
const QuestionList* findQuestionList(std::string_view bank);

// `qagame --list-questions BANK`: every row of the bank as "KEY<tab>TEXT", one per line.
// Returns the process exit code; an unknown bank is told on `err` and gives 2.
int listQuestions(std::string_view bank, std::ostream& out, std::ostream& err);

}  // namespace qa
