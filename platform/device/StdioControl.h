#pragma once
// The driver reachable from outside the process: one command a line in, one answer a line
// out (docs/automation.md). A reader thread only collects lines; commands run on the device's
// main thread between frames, one at a time and in order, and a command that waits
// (wait-until-shown, wait-until-label) holds back the ones after it until it is answered. A malformed or
// unknown command is answered with an error line and changes nothing.

#include "platform/device/Driver.h"

#include <chrono>
#include <deque>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qa {

class Device;

class StdioControl {
public:
    // Reads `in` on a thread of its own; answers go to `out`. End of input asks the app to quit.
    // A stream other than std::cin must end (or be at its end) before this is destroyed. A
    // command refuses a control that `covered` says a panel above it covers.
    StdioControl(Device& device, std::istream& in, std::ostream& out, CoverCheck covered);
    ~StdioControl();
    StdioControl(const StdioControl&) = delete;
    StdioControl& operator=(const StdioControl&) = delete;

    // Called once per frame by the loop that owns the device.
    void pump();

    // What `screenshot FILE` does; without a window the command answers an error.
    void setScreenshot(std::function<bool(const std::string& file)> take) { screenshot_ = std::move(take); }

    // One command line to its answer line, when the command completes at once (for tests and
    // for pump); a waiting command yields nothing until `poll` finishes it.
    std::optional<std::string> execute(const std::string& line);

private:
    // One row per command: its name, its word count (the command included), its usage line and
    // what it does; an answer, or nothing while it waits.
    struct Command {
        using Words = std::vector<std::string>;
        const char* name;
        std::size_t words;
        const char* form;
        std::optional<std::string> (*run)(StdioControl& control, const Words& w, const Command& self);
    };
    static const std::vector<Command>& commands();

    struct Waiting {
        std::function<bool()> done;
        std::function<std::string()> describe;  // what is waited for, for the timeout's line
        std::chrono::steady_clock::time_point until;
    };
    std::optional<std::string> pollWaiting();
    std::optional<std::string> wait(double limit, std::function<bool()> done, std::function<std::string()> describe);
    bool reads(const std::string& path, const std::string& text) const;
    std::string reading(const std::string& path) const;
    void reply(const std::string& answer);

    Device& device_;
    Driver driver_;
    std::ostream& out_;
    bool readsProcessInput_;
    std::mutex mutex_;
    std::deque<std::string> lines_;
    bool inputEnded_ = false;
    std::optional<Waiting> waiting_;
    std::function<bool(const std::string&)> screenshot_;
    std::thread reader_;
};

// Splits a command line into words; a word in double quotes follows JSON string rules, so a
// path with blanks ("RoomCanvas/PeopleCard (3)") or a text with quotes can be passed.
std::optional<std::vector<std::string>> splitCommand(const std::string& line, std::string& error);

}  // namespace qa
