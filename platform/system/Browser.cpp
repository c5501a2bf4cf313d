#include "platform/system/Browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace qa {
namespace {

constexpr std::size_t maxAddressLength = 4096;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// An authority that starts with one of these has no host name before it.
bool startsWithoutHost(char c) { return std::strchr("/?#:@", c) != nullptr; }

}  // namespace

std::optional<std::string> webAddressProblem(std::string_view address) {
    if (address.empty()) return "the address is empty";
    if (address.size() > maxAddressLength) return "the address is longer than 4096 characters";
    for (char c : address) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f)
            return "the address contains a blank, a control character or a non-ASCII byte";
    }
    std::string_view rest;
    if (startsWithNoCase(address, "https://"))
        rest = address.substr(8);
    else if (startsWithNoCase(address, "http://"))
        rest = address.substr(7);
    else
        return "only http:// and https:// addresses are opened";
    if (rest.empty() || startsWithoutHost(rest.front())) return "the address has no host";
    return std::nullopt;
}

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
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "cannot start " + argv[0] + ": " + std::strerror(rc);

    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return std::nullopt;
}

BrowserOpen openInBrowser(std::string_view address, const ProgramSpawner& spawn) {
    if (auto problem = webAddressProblem(address)) return {false, *problem};
    if (auto failure = spawn({"xdg-open", std::string(address)})) return {false, *failure};
    return {true, {}};
}

}  // namespace qa
