#pragma once
// A saved answer of another player and its place in the preferences store. The store holds
// the count "AnswerNumber" and, for each record n from 1 to it, seven texts under "Answer" + n
// + field name; the count is the only authority on how many records exist, so keys above it
// are leftovers that the next save at that number overwrites. `AnswerName` is the key prefix
// of a record and is never stored itself. Both screens that write records (the reveal view and
// the saved-answers screen) go through writeAnswer, so the layout lives in this one place.
// Main thread of the device that owns the store.

#include <array>
#include <ctime>
#include <string>
#include <string_view>

namespace qa {

class Prefs;

struct Answer {
    std::string AnswerName;
    std::string dateTime;
    std::string roomName;
    std::string roomSize;
    std::string roomMasterName;
    std::string question;
    std::string answersName;
    std::string answer;
};

inline constexpr std::string_view answerCountKey = "AnswerNumber";

struct AnswerField {
    std::string_view key;
    std::string Answer::*value;
};

// The seven stored fields, in the order they are written.
inline const std::array<AnswerField, 7> answerFields{{
    {"dateTime", &Answer::dateTime},
    {"roomName", &Answer::roomName},
    {"roomSize", &Answer::roomSize},
    {"roomMasterName", &Answer::roomMasterName},
    {"question", &Answer::question},
    {"answersName", &Answer::answersName},
    {"answer", &Answer::answer},
}};

// "Answer" followed by the record number in decimal: record 3 gives "Answer3".
std::string answerPrefix(int number);

// Writes the seven texts under the record's `AnswerName`.
void writeAnswer(Prefs& prefs, const Answer& answer);
// Reads the seven texts of a prefix; absent keys read as empty texts.
Answer readAnswer(const Prefs& prefs, const std::string& answername);

// The local date and time as a saved answer shows it, in the Chinese form whatever the
// device's regional settings: "2026年12月31日 21:05".
std::string chineseDateTime(const std::tm& local);
std::string dateTimeNow();

}  // namespace qa
