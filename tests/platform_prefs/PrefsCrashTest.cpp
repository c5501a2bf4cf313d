// A writer process killed with SIGKILL at arbitrary moments of its write loop must leave a file
// that is intact and holds whole frames only, never less than it had reported as committed.

#include "platform/prefs/Prefs.h"

#include "PrefsFixture.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace qa {
namespace {

using test::PrefsFolder;
using test::RawDb;

constexpr int intKeys = 200;
constexpr int textKeys = 20;

std::string intKey(int i) { return "Number" + std::to_string(i); }
std::string textKey(int i) { return "Text" + std::to_string(i); }
std::string textOfFrame(int frame) { return "frame " + std::to_string(frame) + std::string(300, '.'); }
// What a reader finds for a frame: frame 0 means the writer never committed one, so nothing.
std::string textFound(int frame) { return frame == 0 ? std::string() : textOfFrame(frame); }

// The child: continues from the frame found in the file, reports each committed frame on the
// pipe, and stops by itself after a while should nobody kill it.
[[noreturn]] void writeFrames(const std::filesystem::path& file, int reportFd) {
    try {
        auto prefs = Prefs::open(file);
        auto stopAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int frame = prefs->getInt("Frame") + 1; std::chrono::steady_clock::now() < stopAt; ++frame) {
            for (int i = 0; i < intKeys; ++i) prefs->setInt(intKey(i), frame);
            for (int i = 0; i < textKeys; ++i) prefs->setString(textKey(i), textOfFrame(frame));
            prefs->setInt("Frame", frame);
            prefs->commitFrame();
            if (write(reportFd, &frame, sizeof frame) != sizeof frame) _exit(3);
        }
        _exit(0);
    } catch (...) {
        _exit(2);
    }
}

// Reads committed-frame reports for `duration`, or only until the first one when `firstOnly`;
// returns the last one seen (or `last`).
int readReports(int fd, int last, std::chrono::milliseconds duration, bool firstOnly = false) {
    auto until = std::chrono::steady_clock::now() + duration;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) return last;
        int frame = 0;
        if (read(fd, &frame, sizeof frame) != sizeof frame) return last;
        last = frame;
        if (firstOnly) return last;
    }
}

using PrefsCrashTest = PrefsFolder;

TEST_F(PrefsCrashTest, KillDuringTheWriteLoopLeavesWholeCommittedFrames) {
    int committed = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            writeFrames(file(), pipeFds[1]);
        }
        close(pipeFds[1]);
        committed = readReports(pipeFds[0], committed, std::chrono::milliseconds(40 + 37 * round));
        if (committed == 0 && round == 5) {
            // On a loaded machine the writer may not have reached a commit yet: give it one.
            committed = readReports(pipeFds[0], committed, std::chrono::seconds(10), true);
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        committed = readReports(pipeFds[0], committed, std::chrono::milliseconds(0));
        close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << status;

        auto prefs = Prefs::open(file());  // also creates the file if the writer had not yet
        EXPECT_EQ(RawDb(file()).one("PRAGMA integrity_check"), "ok");
        int frame = prefs->getInt("Frame");
        EXPECT_GE(frame, committed) << "a frame reported as committed was lost";
        for (int i = 0; i < intKeys; ++i) ASSERT_EQ(prefs->getInt(intKey(i)), frame) << intKey(i);
        for (int i = 0; i < textKeys; ++i) ASSERT_EQ(prefs->getString(textKey(i)), textFound(frame)) << textKey(i);
    }
    EXPECT_GT(committed, 0) << "the writer never committed a frame";
}

}  // namespace
}  // namespace qa
