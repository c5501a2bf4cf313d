#pragma once
// The question banks' rows as constant data of the program. The rows are compiled in from
// questions/data/*.json when the program is built, so every build holds the same rows in the
// same order; that is what lets a question key (prefix + position) name the same question on
// every player's device, in the question events and in the personal answers stored on the
// device. The spans refer to static storage: nothing owns, copies or changes a row, and a
// position below a list's size stays valid for the whole run. Any thread may read them.

#include "questions/Banks.h"

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace qa {

// The rows of a data file in questions/data by its name; empty for a file the build did not embed.
std::span<const std::string_view> rowsOfDataFile(std::string_view file);

// The four banks the game ships, by the names their keys and source lines go by.
inline std::span<const std::string_view> personalRows() { return bankRows(personalBank); }
inline std::span<const std::string_view> coupleRows() { return bankRows(coupleBank); }
inline std::span<const std::string_view> groupRows() { return bankRows(partyBank); }
inline std::span<const std::string_view> marryRows() { return bankRows(marryBank); }

inline constexpr std::string_view personalKeyPrefix = personalBank.keyPrefix;
inline constexpr std::string_view coupleKeyPrefix = coupleBank.keyPrefix;
inline constexpr std::string_view marryKeyPrefix = marryBank.keyPrefix;
inline constexpr std::string_view partyKeyPrefix = partyBank.keyPrefix;

inline constexpr std::string_view personalSourceLine = personalBank.sourceLine;
inline constexpr std::string_view coupleSourceLine = coupleBank.sourceLine;
inline constexpr std::string_view marrySourceLine = marryBank.sourceLine;
inline constexpr std::string_view partySourceLine = partyBank.sourceLine;

// "PersonalQuestion" and 17 give "PersonalQuestion17": decimal, no separator, no padding.
std::string questionKey(std::string_view prefix, std::size_t position);

// By either of its names; nullptr for a name that is no bank.
const Bank* findBank(std::string_view name);

// `qagame --list-questions BANK`: every row of the bank as "KEY<tab>TEXT", one per line.
// Returns the process exit code; an unknown bank is told on `err` and gives 2.
int listQuestions(std::string_view bank, std::ostream& out, std::ostream& err);

}  // namespace qa
