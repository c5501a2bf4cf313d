/*
 * Turns lines of text into driver calls and writes an answer line for each. The reader thread
 * appends to `lines_` under `mutex_`; `pump` takes them off on its caller's thread, and `execute`
 * splits a line, finds its row in the command table and runs it. A row either answers at once or
 * leaves a `Waiting` behind, which `pump` must settle before it takes the next line. A
 * `DriverError` thrown by a row becomes an error answer.
 */
#include "platform/device/StdioControl.h"

#include "platform/device/Device.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <istream>
#include <limits>
#include <ostream>

namespace qa {

// Scans from left to right, one word per turn of the loop. A quote counts only at the start of a
// word, so `a"b c"` gives `a"b` and `c"`. A line of blanks gives an empty list, not a failure;
// `error` is written only when nullopt is returned.
std::optional<std::vector<std::string>> splitCommand(const std::string& line, std::string& error) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        if (line[i] != '"') {
            auto end = line.find_first_of(" \t\r", i);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(i, end - i));
            i = end;
            continue;
        }
        // A backslash skips the character after it, so an escaped quote does not end the word. A
        // backslash at the end of the line can carry `end` one past its size, hence the `>=`
        // below.
        auto end = i + 1;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        if (end >= line.size()) {
            error = "unterminated quoted word";
            return std::nullopt;
        }
        try {
            // The surrounding quotes are passed along, because the JSON parser needs them to see a
            // string.
            words.push_back(nlohmann::json::parse(line.substr(i, end - i + 1)).get<std::string>());
        } catch (const nlohmann::json::exception&) {
            error = "bad escape in quoted word";
            return std::nullopt;
        }
        i = end + 1;
    }
    return words;
}

namespace {

// JSON escapes a line break as `\n`, which keeps an answer on one line.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// A whole count: decimal digits only, from 0 to `most` ("0.5", "-1" and "1e3" are refused).
std::optional<long long> count(const std::string& word, long long most) {
    long long value = 0;
    // `from_chars` stops at the first character it cannot use, so without the check of `end` "12x"
    // would pass as 12. A number too large for the type is reported in `ec`.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || end != word.data() + word.size() || value < 0 || value > most) return std::nullopt;
    return value;
}

// A span of seconds: a finite decimal number from 0 to `most`. The clock counts nanoseconds
// in 64 bits, so "inf", "nan" or "1e300" must never reach it.
std::optional<double> seconds(const std::string& word, double most) {
    double value = 0;
    // The fixed format does not read exponents: "1e3" stops at the "e" and fails the check of
    // `end`. `isfinite` is needed as well, since a NaN is neither below 0 nor above `most` and
    // would slip through the range test.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || end != word.data() + word.size() || !std::isfinite(value) || value < 0 || value > most)
        return std::nullopt;
    return value;
}

// For example: `error COUNT must be a whole number from 0 to 100000 (got "x")`.
std::string badNumber(const char* what, const std::string& word, const std::string& range) {
    return std::string("error ") + what + " must be " + range + " (got " + quoted(word) + ")";
}

// Must stay within the range of int, because the `frames` command casts its count to one.
constexpr long long kMostFrames = 100000;
// In nanoseconds this is 10^15, well within 64 bits.
constexpr long long kMostAdvance = 1000000;  // about eleven days of game time in one step
constexpr long long kMostWait = 3600;

// Three significant digits hide the noise of a float widened to double: 0.1f prints as 0.1, and 1
// prints as 1.
std::string fraction(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

std::string jsonList(const std::vector<std::string>& names) { return nlohmann::json(names).dump(); }

}  // namespace

// The thread starts in the body, when the members it uses have been built. It holds `in` by
// reference, so the stream must outlive the reading.
StdioControl::StdioControl(Device& device, std::istream& in, std::ostream& out, CoverCheck covered)
    : device_(device), driver_(device, std::move(covered)), out_(out), readsProcessInput_(&in == &std::cin) {
    reader_ = std::thread([this, &in] {
        std::string line;
        while (std::getline(in, line)) {
            // Locked only after `getline` has returned; a read that blocks while holding the mutex
            // would stall `pump`.
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        }
        std::lock_guard lock(mutex_);
        // Set after the last line has been queued, so `pump` sees the end only behind the commands
        // that came before it.
        inputEnded_ = true;
    });
}

StdioControl::~StdioControl() {
    if (!reader_.joinable()) return;
    // The process's own input ends only when its owner closes it, so a reader still blocked
    // there is left behind as the process ends. Any other stream belongs to the caller and is
    // destroyed after this: the reader must be done with it first (it ends at the stream's end).
    if (readsProcessInput_) {
        reader_.detach();
    } else {
        reader_.join();
    }
}

void StdioControl::reply(const std::string& answer) {
    // Flushed below at once, since the other side may wait for this answer before it sends its
    // next command.
    out_ << answer << '\n';
    out_.flush();
}

// Needs `waiting_` to be set. The condition is tested before the deadline, so one that holds by
// the time of a late poll still answers "ok".
std::optional<std::string> StdioControl::pollWaiting() {
    if (waiting_->done()) {
        waiting_.reset();
        return "ok";
    }
    if (std::chrono::steady_clock::now() >= waiting_->until) {
        // The text is built before the reset, which destroys the `describe` it comes from.
        auto answer = "error timeout waiting for " + waiting_->describe();
        waiting_.reset();
        return answer;
    }
    return std::nullopt;
}

// Polls once straight away, so a condition that already holds is answered without a frame, and a
// limit of 0 gives an answer at once either way.
std::optional<std::string> StdioControl::wait(double limit, std::function<bool()> done,
                                              std::function<std::string()> describe) {
    waiting_ = Waiting{std::move(done), std::move(describe),
                       std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(limit))};
    return pollWaiting();
}

void StdioControl::pump() {
    // A player's first tap lands on a drawn screen, after the first frame's callbacks (the
    // consent check that starts the start-up sequence among them) have run. A command taken
    // earlier could confirm the consent before that check and start the sequence twice.
    if (device_.frames() == 0) return;
    // Goes on until the queue is empty or a command has to wait, so one call can answer several
    // lines.
    while (true) {
        if (waiting_) {
            auto answer = pollWaiting();
            if (!answer) return;
            reply(*answer);
        }
        std::string line;
        {
            // The lock ends with this block: a command may run many frames, and the reader must be
            // able to queue lines meanwhile.
            std::lock_guard lock(mutex_);
            if (lines_.empty()) {
                // Reached only with no wait pending and no line left, so a piped script runs to
                // its end before the app is asked to quit.
                if (inputEnded_) device_.requestQuit();
                return;
            }
            line = std::move(lines_.front());
            lines_.pop_front();
        }
        // No answer means `waiting_` is now set; the next turn of the loop polls it and returns if
        // it is still open.
        if (auto answer = execute(line)) reply(*answer);
    }
}

std::optional<std::string> StdioControl::execute(const std::string& line) {
    std::string error;
    auto words = splitCommand(line, error);
    if (!words) return "error " + error;
    // Even a blank line gets an answer, so the sender can match answers to lines by counting.
    if (words->empty()) return "error empty command";
    const auto& name = (*words)[0];
    for (const auto& command : commands()) {
        if (name != command.name) continue;
        // The count must match exactly: an unquoted path with a blank in it makes two words and
        // ends up here.
        if (words->size() != command.words) return std::string("error usage: ") + command.form;
        try {
            return command.run(*this, *words, command);
        } catch (const DriverError& e) {
            return std::string("error ") + e.what();
        }
    }
    return "error unknown command \"" + name + "\"";
}

// The table is built on the first call and shared by all controls, so the rows capture nothing and
// get the control as an argument. `execute` has checked the word count before a row runs, which is
// why the rows index `w` without asking its size.
const std::vector<StdioControl::Command>& StdioControl::commands() {
    using Answer = std::optional<std::string>;
    using Words = Command::Words;
    static const std::vector<Command> table{
        {"tap", 2, "tap PATH",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             c.driver_.tap(w[1]);
             return "ok";
         }},
        {"type", 3, "type PATH TEXT",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             c.driver_.type(w[1], w[2]);
             return "ok";
         }},
        {"toggle", 3, "toggle PATH on|off",
         [](StdioControl& c, const Words& w, const Command& self) -> Answer {
             // Any other word is refused here; the comparison below would take it for "off".
             if (w[2] != "on" && w[2] != "off") return std::string("error usage: ") + self.form;
             c.driver_.toggle(w[1], w[2] == "on");
             return "ok";
         }},
        {"choose", 3, "choose PATH INDEX",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             // Bounded by the largest int so that the cast below keeps the value; whether the
             // drop-down has that option is for the driver to judge.
             auto index = count(w[2], std::numeric_limits<int>::max());
             if (!index) return badNumber("INDEX", w[2], "a whole number from 0");
             c.driver_.choose(w[1], static_cast<int>(*index));
             return "ok";
         }},
        {"label", 2, "label PATH",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             return "ok " + quoted(c.driver_.label(w[1]));
         }},
        {"picture", 2, "picture PATH",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             return "ok " + quoted(c.driver_.picture(w[1]));
         }},
        {"shown", 2, "shown PATH",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             // A missing object answers "ok false", whereas `toggled` answers an error for one.
             return std::string("ok ") + (c.driver_.shown(w[1]) ? "true" : "false");
         }},
        {"toggled", 2, "toggled PATH",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             return std::string("ok ") + (c.driver_.toggleOn(w[1]) ? "true" : "false");
         }},
        {"colour", 2, "colour PATH",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             auto colour = c.driver_.colour(w[1]);
             return "ok " + std::to_string(colour.r) + " " + std::to_string(colour.g) + " " + std::to_string(colour.b) +
                    " " + std::to_string(colour.a);
         }},
        {"opacity", 2, "opacity PATH",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             return "ok " + fraction(c.driver_.opacity(w[1]));
         }},
        {"children", 2, "children PATH",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             return "ok " + jsonList(c.driver_.shownChildren(w[1]));
         }},
        {"advance", 2, "advance SECONDS",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             auto by = seconds(w[1], static_cast<double>(kMostAdvance));
             if (!by) return badNumber("SECONDS", w[1], "a number from 0 to " + std::to_string(kMostAdvance));
             // Asked here because `Driver::advance` moves the clock without looking at its mode.
             if (c.device_.clock().mode() != DeviceClock::Mode::Manual)
                 return "error the clock is not manual (--clock manual)";
             c.driver_.advance(Seconds(*by));
             return "ok";
         }},
        {"frames", 2, "frames COUNT",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             auto n = count(w[1], kMostFrames);
             if (!n) return badNumber("COUNT", w[1], "a whole number from 0 to " + std::to_string(kMostFrames));
             // All the frames run inside this command, so "ok" comes after the last of them.
             c.driver_.frames(static_cast<int>(*n));
             return "ok";
         }},
        {"wait-until-shown", 3, "wait-until-shown PATH SECONDS",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             auto limit = seconds(w[2], static_cast<double>(kMostWait));
             if (!limit) return badNumber("SECONDS", w[2], "a number from 0 to " + std::to_string(kMostWait));
             // Copied because `w` belongs to `execute` and is gone when a later `pump` polls. The
             // reference to `c` holds, as the wait is stored in `c` itself.
             auto path = w[1];
             return c.wait(
                 *limit, [&c, path] { return c.driver_.shown(path); }, [path] { return quoted(path); });
         }},
        {"wait-until-label", 4, "wait-until-label PATH TEXT SECONDS",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             auto limit = seconds(w[3], static_cast<double>(kMostWait));
             if (!limit) return badNumber("SECONDS", w[3], "a number from 0 to " + std::to_string(kMostWait));
             c.driver_.label(w[1]);  // an object without a text is refused at once
             auto path = w[1], text = w[2];
             return c.wait(
                 *limit, [&c, path, text] { return c.reads(path, text); },
                 [&c, path, text] {
                     // Runs only at the timeout, so it shows the reading of that moment:
                     // `"Room/Score" to read "5" (it reads "4")`.
                     return quoted(path) + " to read " + quoted(text) + " (it reads " + c.reading(path) + ")";
                 });
         }},
        {"screenshot", 2, "screenshot FILE",
         [](StdioControl& c, const Words& w, const Command&) -> Answer {
             // Empty until `setScreenshot` is called.
             if (!c.screenshot_) return "error no window to take a screenshot of (not with --headless)";
             if (!c.screenshot_(w[1])) return "error the screenshot could not be saved";
             return "ok";
         }},
        {"quit", 1, "quit",
         [](StdioControl& c, const Words&, const Command&) -> Answer {
             c.device_.requestQuit();
             return "ok";
         }},
    };
    return table;
}

// The object may be destroyed and made anew while a wait runs (cards are refilled), so a
// missing object counts as "not yet".
bool StdioControl::reads(const std::string& path, const std::string& text) const {
    try {
        return driver_.label(path) == text;
    } catch (const DriverError&) {
        return false;
    }
}

// Puts the driver's error text in place of the reading when the object is gone, so that building
// the timeout line does not throw.
std::string StdioControl::reading(const std::string& path) const {
    try {
        return quoted(driver_.label(path));
    } catch (const DriverError& e) {
        return e.what();
    }
}

}  // namespace qa
