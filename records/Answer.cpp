/*
 * Stores and loads answer records as separate texts in the preferences, and formats the date shown
 * with them. Writing and reading both walk answerFields and join prefix and field name the same
 * way, so a field added there is handled by both. The record count is not touched here.
 */
#include "records/Answer.h"

#include "platform/prefs/Prefs.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace qa {

std::string answerPrefix(int number) { return "Answer" + std::to_string(number); }

void writeAnswer(Prefs& prefs, const Answer& answer) {
    for (auto& field : answerFields) prefs.setString(answer.AnswerName + std::string(field.key), answer.*field.value);
}

Answer readAnswer(const Prefs& prefs, const std::string& answername) {
    Answer answer;
    answer.AnswerName = answername;
    for (auto& field : answerFields) answer.*field.value = prefs.getString(answername + std::string(field.key));
    return answer;
}

std::string chineseDateTime(const std::tm& local) {
    // The remainders bound the width of both parts, so "21:05" and its terminator fit the buffer.
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour % 24, local.tm_min % 60);
    // std::tm counts years from 1900 and months from 0: 126 and 11 give 2026年12月.
    return std::to_string(local.tm_year + 1900) + "年" + std::to_string(local.tm_mon + 1) + "月" +
           std::to_string(local.tm_mday) + "日 " + clock;
}

std::string dateTimeNow() {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return chineseDateTime(local);
}

}  // namespace qa
