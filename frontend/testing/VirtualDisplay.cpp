/*
 * Forks a child that becomes Xvfb and hands it the write end of a pipe; the parent waits at the
 * read end for the display number, then sets DISPLAY and keeps the process id. A missing program,
 * a failed pipe or an empty number gives a reason and no object. Windows must be opened after
 * start() returns.
 */
#include "frontend/testing/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace qa::frontend {
namespace {

constexpr int kStartMillis = 10000;

std::string findInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        auto candidate = std::filesystem::path(dir) / program;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

[[noreturn]] void runServer(const std::string& server, int writeEnd, int width, int height) {
    // Linux sends this signal when the thread that forked ends, and the setting survives exec, so
    // that thread must live as long as the display is needed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    auto fd = std::to_string(writeEnd);
    auto screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    execl(server.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit skips the exit handlers and buffered output copied from
    // the parent.
    _exit(127);
}

// The server writes its display number and a newline once it accepts connections.
std::string readDisplayNumber(int readEnd) {
    std::string number;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMillis);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{readEnd, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // At least 1 ms, as a negative timeout would make poll wait without end. A timeout or an
        // interrupting signal goes back to the deadline test.
        if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
        char c = 0;
        if (read(readEnd, &c, 1) != 1) break;
        if (c == '\n') return number;
        number += c;
    }
    return {};
}

// Allows about 2 s (200 waits of 10 ms) before the kill; waitpid also reaps the child, so no
// zombie is left.
void stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

std::unique_ptr<VirtualDisplay> VirtualDisplay::start(std::string& whyNot, int width, int height) {
    auto server = findInPath("Xvfb");
    if (server.empty()) {
        whyNot = "Xvfb is not installed (apt-get install xvfb)";
        return nullptr;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        whyNot = "no pipe for Xvfb";
        return nullptr;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        runServer(server, fds[1], width, height);
    }
    // While the parent held its own write end, read would see no end of file, and a server that
    // died early would cost the full wait.
    close(fds[1]);
    auto number = pid > 0 ? readDisplayNumber(fds[0]) : std::string();
    close(fds[0]);
    if (number.empty()) {
        // After a failed fork pid is -1, and kill(-1) would signal every process it may reach.
        if (pid > 0) stop(pid);
        whyNot = "Xvfb did not start within " + std::to_string(kStartMillis / 1000) + " s";
        return nullptr;
    }
    auto display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(pid, display));
}

VirtualDisplay::~VirtualDisplay() { stop(pid_); }

}  // namespace qa::frontend
