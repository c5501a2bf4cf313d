#include "platform/system/Browser.h"

#include "platform/system/Address.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <mutex>

extern char** environ;

namespace qa {
namespace {

// The programs started and not yet waited for. Nothing waits on them, since a browser may run
// as long as the game; each start reaps those that have ended, so what is left are the ones
// still running and at most the ones that ended since the last start.
std::mutex startedMutex;
std::vector<pid_t> started;

void reapEnded() {
    std::erase_if(started, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

std::optional<std::string> spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return "no program to start";
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::lock_guard lock(startedMutex);
    reapEnded();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "cannot start " + argv[0] + ": " + std::strerror(rc);

    started.push_back(pid);
    return std::nullopt;
}

BrowserOpen openInBrowser(std::string_view address, const ProgramSpawner& spawn) {
    if (auto problem = webAddressProblem(address)) return {false, *problem};
    if (auto failure = spawn({"xdg-open", std::string(address)})) return {false, *failure};
    return {true, {}};
}

std::string fileAddress(const std::filesystem::path& absolute) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (char c : absolute.string()) {
        auto byte = static_cast<unsigned char>(c);
        bool plain = std::isalnum(byte) || std::strchr("-._~/", c);
        if (plain && byte < 0x80) {
            address += c;
        } else {
            address += '%';
            address += hex[byte >> 4];
            address += hex[byte & 0xF];
        }
    }
    return address;
}

BrowserOpen openShippedPage(const std::filesystem::path& file, const ProgramSpawner& spawn) {
    std::error_code ec;
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, ec))
        return {false, "the page " + file.string() + " is not a file"};
    if (auto failure = spawn({"xdg-open", fileAddress(file)})) return {false, *failure};
    return {true, {}};
}

}  // namespace qa
