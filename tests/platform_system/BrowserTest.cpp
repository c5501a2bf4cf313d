/*
 * Checks which addresses reach the program that opens a browser, and how programs are started. The
 * opening functions take the spawner as an argument, so their tests pass a lambda that records the
 * argument list or returns an error, and no browser starts. The spawnDetached tests start real
 * programs and read /proc to see what remains of them.
 */
#include "platform/system/Browser.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace qa {
namespace {

struct AddressCase {
    int line;
    std::string address;
    bool accepted;
    const char* why;
};

TEST(OpenInBrowser, HandsOnlyPlainWebAddressesToTheSpawner) {
    // The NUL case passes its length: 20 characters of address, the NUL and the x make 22, where a
    // plain literal would end at the NUL.
    const AddressCase cases[] = {
        {__LINE__, "https://qagame.example.org/privacy", true, "the deployment's privacy note"},
        {__LINE__, "http://127.0.0.1:8080/a?b=c#d", true, "plain http with port, query, fragment"},
        {__LINE__, "HTTPS://Example.org", true, "scheme is case-insensitive"},
        {__LINE__, "https://example.org/%E9%9A%90%E7%A7%81", true, "percent-encoded path"},
        {__LINE__, "", false, "empty"},
        {__LINE__, "file:///etc/passwd", false, "local file"},
        {__LINE__, "javascript:alert(1)", false, "script"},
        {__LINE__, "ftp://example.org/x", false, "other scheme"},
        {__LINE__, "example.org", false, "no scheme"},
        {__LINE__, "https://", false, "no host"},
        {__LINE__, "https:///path", false, "empty host"},
        {__LINE__, "http://:80/", false, "port without host"},
        {__LINE__, "https:example.org", false, "no authority"},
        {__LINE__, "https://example.org/a b", false, "blank"},
        {__LINE__, "https://example.org/\nX-Injected: 1", false, "line break"},
        {__LINE__, std::string("https://example.org/\0x", 22), false, "NUL byte"},
        {__LINE__, "https://example.org/\x7f", false, "DEL"},
        {__LINE__, "https://例子.org/", false, "raw non-ASCII"},
        {__LINE__, "https://example.org/;$(reboot)`id`|&'\"", true, "no shell: passed on untouched"},
        {__LINE__, "https://example.org/" + std::string(5000, 'a'), false, "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.why);
        std::vector<std::vector<std::string>> spawned;
        auto spawner = [&](const std::vector<std::string>& argv) -> std::optional<std::string> {
            spawned.push_back(argv);
            return std::nullopt;
        };
        BrowserOpen result = openInBrowser(c.address, spawner);
        EXPECT_EQ(static_cast<bool>(result), c.accepted) << result.reason;
        if (c.accepted) {
            ASSERT_EQ(spawned.size(), 1u);
            // The whole address is one argument, so shell characters in it arrive unchanged.
            EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", c.address}));
            EXPECT_TRUE(result.reason.empty());
        } else {
            EXPECT_TRUE(spawned.empty());
            EXPECT_FALSE(result.reason.empty());
        }
    }
}

TEST(OpenInBrowser, ReportsASpawnFailure) {
    auto failing = [](const std::vector<std::string>&) -> std::optional<std::string> {
        return "cannot start xdg-open: No such file or directory";
    };
    BrowserOpen result = openInBrowser("https://example.org/", failing);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.reason, "cannot start xdg-open: No such file or directory");
}

TEST(OpenShippedPage, OpensAnExistingFileByItsEncodedAddressOnly) {
    // The space and the Chinese characters force encoding, and the process id keeps simultaneous
    // runs in separate folders.
    auto folder = std::filesystem::temp_directory_path() / ("qagame 隐私-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto page = folder / "privacy.html";
    std::ofstream(page) << "<p>note</p>";
    std::vector<std::vector<std::string>> spawned;
    auto spawner = [&](const std::vector<std::string>& argv) -> std::optional<std::string> {
        spawned.push_back(argv);
        return std::nullopt;
    };
    EXPECT_TRUE(openShippedPage(page, spawner));
    ASSERT_EQ(spawned.size(), 1u);
    // Only the folder's own name is written encoded: the space becomes %20 and 隐 its three UTF-8
    // bytes, %E9%9A%90. The temporary directory goes in as it is, so its path must need no
    // encoding.
    auto expected = "file://" + folder.parent_path().string() + "/qagame%20%E9%9A%90%E7%A7%81-" +
                    std::to_string(::getpid()) + "/privacy.html";
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", expected}));

    // A missing file, a folder and a relative name; the count after the loop shows that none
    // reached the spawner.
    for (const auto& missing : {folder / "absent.html", folder, std::filesystem::path("privacy.html")}) {
        SCOPED_TRACE(missing.string());
        EXPECT_FALSE(openShippedPage(missing, spawner));
    }
    EXPECT_EQ(spawned.size(), 1u);
    std::filesystem::remove_all(folder);
}

TEST(SpawnDetached, StartsARealProgramAndNamesAMissingOne) {
    EXPECT_EQ(spawnDetached({"true"}), std::nullopt);
    auto missing = spawnDetached({"qagame-no-such-program"});
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("qagame-no-such-program"), std::string::npos) << *missing;
    EXPECT_TRUE(spawnDetached({}).has_value());
}

// This process's children named `name` that have ended and not been waited for, read from /proc.
std::vector<pid_t> zombieChildren(const std::string& name) {
    std::vector<pid_t> zombies;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        // Skips entries that are no process, and processes that ended between the listing and the
        // read.
        if (!std::getline(stat, text)) continue;
        // The name stands in parentheses and may itself contain some, hence the first '(' and the
        // last ')'. In "4242 (sleep) Z 4200" they are at 5 and 11, so the name is the 5 characters
        // from 6.
        auto begin = text.find('('), end = text.rfind(')');
        if (begin == std::string::npos || end == std::string::npos || text.substr(begin + 1, end - begin - 1) != name)
            continue;
        char state = 0;
        pid_t parent = 0;
        // State and parent follow the name. The entry "self" is this process, which is not its own
        // parent, so std::stoi sees only numeric folder names.
        if (std::sscanf(text.c_str() + end + 1, " %c %d", &state, &parent) == 2 && state == 'Z' && parent == ::getpid())
            zombies.push_back(std::stoi(entry.path().filename().string()));
    }
    return zombies;
}

// This process's thread count.
int threadCount() {
    std::ifstream status("/proc/self/status");
    // "Threads:" is 8 characters long, and std::stoi skips the tab before the number.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

TEST(SpawnDetached, LeavesNoThreadWaitingAndReapsAnEndedProgramAtTheNextStart) {
    // Taken before the start, so a thread left waiting for the program would show as a higher
    // count.
    const int threads = threadCount();
    ASSERT_EQ(spawnDetached({"sleep", "0.01"}), std::nullopt);  // named apart from the other tests' programs
    EXPECT_EQ(threadCount(), threads);

    std::vector<pid_t> ended;
    // At most 500 looks 10 ms apart, which makes the 5 s.
    for (int i = 0; i < 500 && ended.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = zombieChildren("sleep");
    }
    ASSERT_EQ(ended.size(), 1u) << "the program started should have ended within 5 s, and be left to the next start";

    // This program may itself be left as a zombie, which the search by name leaves out.
    ASSERT_EQ(spawnDetached({"true"}), std::nullopt);
    EXPECT_TRUE(zombieChildren("sleep").empty()) << "the next start reaps it";
}

}  // namespace
}  // namespace qa
