/*
 * Moves saved answers between memory and the preferences store, with reading and writing both
 * walking answerFields so that they agree on the keys, and supplies the date text for today.
 */
#include "records/Answer.h"

#include "platform/prefs/Prefs.h"

#include <chrono>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace qa {

std::string answerPrefix(int number) { return "Answer" + std::to_string(number); }

void writeAnswer(Prefs& prefs, const Answer& answer) {
    // Record 3 keeps its room name under "Answer3roomName". The record count is not touched here,
    // so the caller has to keep it in step.
    for (auto& field : answerFields) prefs.setString(answer.AnswerName + std::string(field.key), answer.*field.value);
}

Answer readAnswer(const Prefs& prefs, const std::string& answername) {
    Answer answer;
    answer.AnswerName = answername;
    for (auto& field : answerFields) answer.*field.value = prefs.getString(answername + std::string(field.key));
    return answer;
}

namespace {

// The user's regional settings, or the neutral ones when the environment names a locale that
// this system does not have.
std::locale regionalLocale() {
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

}  // namespace

std::string shortDateToday() {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream text;
    // Must come before the date is written, because %x takes its format from the stream's locale.
    text.imbue(regionalLocale());
    text << std::put_time(&local, "%x");
    return text.str();
}

}  // namespace qa
