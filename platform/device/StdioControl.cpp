#include "platform/device/StdioControl.h"

#include "platform/device/Device.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <istream>
#include <ostream>

namespace qa {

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
        auto end = i + 1;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        if (end >= line.size()) {
            error = "unterminated quoted word";
            return std::nullopt;
        }
        try {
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

std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

std::optional<double> number(const std::string& word) {
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || end != word.data() + word.size() || value < 0) return std::nullopt;
    return value;
}

struct Usage {
    const char* name;
    std::size_t words;  // including the command itself
    const char* form;
};

constexpr Usage usages[] = {
    {"tap", 2, "tap PATH"},
    {"type", 3, "type PATH TEXT"},
    {"toggle", 3, "toggle PATH on|off"},
    {"choose", 3, "choose PATH INDEX"},
    {"label", 2, "label PATH"},
    {"picture", 2, "picture PATH"},
    {"shown", 2, "shown PATH"},
    {"advance", 2, "advance SECONDS"},
    {"frames", 2, "frames COUNT"},
    {"wait-until-shown", 3, "wait-until-shown PATH SECONDS"},
    {"screenshot", 2, "screenshot FILE"},
    {"quit", 1, "quit"},
};

}  // namespace

StdioControl::StdioControl(Device& device, std::istream& in, std::ostream& out)
    : device_(device), driver_(device), out_(out) {
    reader_ = std::thread([this, &in] {
        std::string line;
        while (std::getline(in, line)) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        }
        std::lock_guard lock(mutex_);
        inputEnded_ = true;
    });
}

StdioControl::~StdioControl() {
    // The reader blocks in getline; it ends with the input, which the process owner closes.
    if (reader_.joinable()) reader_.detach();
}

void StdioControl::reply(const std::string& answer) {
    out_ << answer << '\n';
    out_.flush();
}

std::optional<std::string> StdioControl::pollWaiting() {
    if (driver_.shown(waiting_->path)) {
        waiting_.reset();
        return "ok";
    }
    if (std::chrono::steady_clock::now() >= waiting_->until) {
        auto path = waiting_->path;
        waiting_.reset();
        return "error timeout waiting for \"" + path + "\"";
    }
    return std::nullopt;
}

void StdioControl::pump() {
    while (true) {
        if (waiting_) {
            auto answer = pollWaiting();
            if (!answer) return;
            reply(*answer);
        }
        std::string line;
        {
            std::lock_guard lock(mutex_);
            if (lines_.empty()) {
                if (inputEnded_) device_.requestQuit();
                return;
            }
            line = std::move(lines_.front());
            lines_.pop_front();
        }
        if (auto answer = execute(line)) reply(*answer);
    }
}

std::optional<std::string> StdioControl::execute(const std::string& line) {
    std::string error;
    auto words = splitCommand(line, error);
    if (!words) return "error " + error;
    if (words->empty()) return "error empty command";
    const auto& command = (*words)[0];
    const Usage* usage = nullptr;
    for (auto& u : usages)
        if (command == u.name) usage = &u;
    if (!usage) return "error unknown command \"" + command + "\"";
    if (words->size() != usage->words) return std::string("error usage: ") + usage->form;
    const auto& w = *words;
    try {
        if (command == "tap") driver_.tap(w[1]);
        else if (command == "type") driver_.type(w[1], w[2]);
        else if (command == "toggle") {
            if (w[2] != "on" && w[2] != "off") return std::string("error usage: ") + usage->form;
            driver_.toggle(w[1], w[2] == "on");
        } else if (command == "choose") {
            auto index = number(w[2]);
            if (!index) return std::string("error usage: ") + usage->form;
            driver_.choose(w[1], static_cast<int>(*index));
        } else if (command == "label") return "ok " + quoted(driver_.label(w[1]));
        else if (command == "picture") return "ok " + quoted(driver_.picture(w[1]));
        else if (command == "shown") return std::string("ok ") + (driver_.shown(w[1]) ? "true" : "false");
        else if (command == "advance") {
            auto seconds = number(w[1]);
            if (!seconds) return std::string("error usage: ") + usage->form;
            if (device_.clock().mode() != DeviceClock::Mode::Manual) return "error the clock is not manual (--clock manual)";
            driver_.advance(Seconds(*seconds));
        } else if (command == "frames") {
            auto count = number(w[1]);
            if (!count || *count > 100000) return std::string("error usage: ") + usage->form;
            driver_.frames(static_cast<int>(*count));
        } else if (command == "wait-until-shown") {
            auto seconds = number(w[2]);
            if (!seconds || *seconds > 3600) return std::string("error usage: ") + usage->form;
            waiting_ = Waiting{w[1], std::chrono::steady_clock::now() +
                                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(*seconds))};
            return pollWaiting();
        } else if (command == "screenshot") {
            if (!screenshot_) return "error no window to take a screenshot of (not with --headless)";
            if (!screenshot_(w[1])) return "error the screenshot could not be saved";
        } else if (command == "quit") device_.requestQuit();
    } catch (const DriverError& e) {
        return std::string("error ") + e.what();
    }
    return "ok";
}

}  // namespace qa
