#pragma once
// Opening a web address in the system browser. The address is checked first (http or https, a
// host, printable ASCII only) and then handed to xdg-open as one argument of a directly spawned
// process: no shell ever sees it, so no character in it can become a command. The spawn is
// injectable so callers and tests can exercise the checks without starting a browser.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qa {

// Starts `argv[0]` (looked up in PATH) with `argv` and does not wait for it; returns why it
// could not be started, or nothing.
using ProgramSpawner = std::function<std::optional<std::string>(const std::vector<std::string>& argv)>;

// Starts the program detached from our terminal: standard input and output go to /dev/null
// (the game's own stdout may be an automation channel) and no descriptor of ours beyond stderr
// is inherited. No thread waits for it: it is reaped by the first start after it has ended.
std::optional<std::string> spawnDetached(const std::vector<std::string>& argv);

struct BrowserOpen {
    bool opened = false;
    std::string reason;  // why not, when `opened` is false
    explicit operator bool() const { return opened; }
};

BrowserOpen openInBrowser(std::string_view address, const ProgramSpawner& spawn = spawnDetached);

// Opens a page the game ships (an existing regular file, by absolute path) as a file://
// address. Kept apart from openInBrowser, which never takes a local address: an address from
// the settings must not be able to open an arbitrary file.
BrowserOpen openShippedPage(const std::filesystem::path& file, const ProgramSpawner& spawn = spawnDetached);

// The file:// address of an absolute path, every byte outside the unreserved set and "/"
// percent-encoded (so blanks and Chinese folder names pass the printable-ASCII check).
std::string fileAddress(const std::filesystem::path& absolute);

}  // namespace qa
