// Cost of the largest frame the game writes: a renumbering of saved answers rewrites every
// record's eight texts at once. Prints milliseconds; run it from a release build.

#include "platform/prefs/Prefs.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// At eight fields a record, 70000 keys make 8750 whole records.
constexpr int writes = 70000;
const char* const fields[] = {"roomName", "Name", "Question", "Answer", "Sex", "Photo", "Date", "Type"};

// Eight consecutive numbers share a record: i = 17 gives record 2 and field 1, "Answer2Name".
std::string keyOf(int i) { return "Answer" + std::to_string(i / 8) + fields[i % 8]; }

// Writes every key once in one frame; returns {buffering ms, commit ms}.
std::pair<double, double> frame(qa::Prefs& prefs, const std::string& text) {
    // The buffering figure includes building each key in keyOf, not the setString calls alone.
    auto start = Clock::now();
    for (int i = 0; i < writes; ++i) prefs.setString(keyOf(i), text);
    double buffered = msSince(start);
    // The clock restarts here so that the commit figure holds commitFrame and nothing of the loop
    // above.
    start = Clock::now();
    prefs.commitFrame();
    return {buffered, msSince(start)};
}

}  // namespace

int main() {
    auto dir = std::filesystem::temp_directory_path() / ("qa-bench-prefs-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "prefs.sqlite";
    const std::string text = "一段保存下来的回答 saved answer text";
    {
        // This store lives in an inner scope, so it is destroyed before the same file is opened
        // again for the reopen figure.
        auto prefs = qa::Prefs::open(file);
        auto [buffered, committed] = frame(*prefs, text);
        std::printf("%d text writes, new keys:      buffer %.1f ms, commitFrame %.1f ms\n", writes, buffered,
                    committed);
        std::vector<double> commits;
        for (int round = 0; round < 5; ++round) {
            // The round number makes each text differ from the one already stored, so no round
            // rewrites an identical value.
            auto [rebuffered, recommitted] = frame(*prefs, text + " edit " + std::to_string(round));
            std::printf("%d text writes, existing keys: buffer %.1f ms, commitFrame %.1f ms\n", writes, rebuffered,
                        recommitted);
            commits.push_back(recommitted);
        }
        // Sorting puts the best time first and, with five rounds, the median at index 5 / 2 = 2.
        std::sort(commits.begin(), commits.end());
        std::printf("commitFrame of %d existing keys: best %.1f ms, median %.1f ms\n", writes, commits.front(),
                    commits[commits.size() / 2]);
    }
    auto start = Clock::now();
    auto prefs = qa::Prefs::open(file);
    std::printf("reopen: %.2f ms\n", msSince(start));
    start = Clock::now();
    std::size_t bytes = 0;
    for (int i = 0; i < writes; ++i) bytes += prefs->getString(keyOf(i)).size();
    // The summed sizes put every read to use and show in the output that texts came back.
    std::printf("%d reads after reopen: %.1f ms (%zu bytes)\n", writes, msSince(start), bytes);
    std::printf("file size: %.1f KiB\n", static_cast<double>(std::filesystem::file_size(file)) / 1024);
    // The store is let go before its folder is deleted.
    prefs.reset();
    std::filesystem::remove_all(dir);
}
