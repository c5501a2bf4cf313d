/*
 * Runs a game as a child process and talks to it in lines: a command goes down one pipe to its
 * standard input and one answer line comes back up another, while its standard error goes to a log
 * file. Commands and answers pair up only by order, so each command must have its answer read
 * before the next is sent. Once the game runs, trouble is reported as an answer starting with
 * "error"; only a failed start throws.
 */
#include "tests/e2e/GameProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace qa::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for the pid to end by itself within `limit`; true when it has.
bool reaped(pid_t pid, std::chrono::milliseconds limit) {
    // Checks at least once, even with a limit of zero, then every 20 ms. A true result also means
    // the pid has been collected and must not be waited for or signalled again.
    auto until = Clock::now() + limit;
    do {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < until);
    return false;
}

}  // namespace

GameProcess::GameProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& logFile) {
    // Close-on-exec keeps these ends out of other games started later. A second game holding the
    // first one's input open would keep it from ever seeing the end of input. The dup2 copies on
    // descriptors 0 and 1 do not inherit the flag and stay open in the child.
    int toGame[2], fromGame[2];
    if (pipe2(toGame, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the game's input");
    if (pipe2(fromGame, O_CLOEXEC) != 0) {
        close(toGame[0]);
        close(toGame[1]);
        throw std::runtime_error("no pipe for the game's output");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toGame[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromGame[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, which must stay unchanged until the spawn is
    // done.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The error number is the return value, not errno, which is why strerror gets `failed` below.
    int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here so that read() on out_ reports the end once the game is
    // gone.
    close(toGame[0]);
    close(fromGame[1]);
    in_ = toGame[1];
    out_ = fromGame[0];
    if (failed != 0) {
        close(in_);
        close(out_);
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(failed));
    }
    // A game that has gone must not end the test with SIGPIPE on the next command.
    signal(SIGPIPE, SIG_IGN);
}

GameProcess::~GameProcess() {
    close(in_);  // the end of input quits the game as the player would
    // A game still running after five seconds is killed, and the blocking wait then collects it so
    // that no zombie stays behind.
    if (!reaped(pid_, std::chrono::seconds(5))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(out_);
}

std::string GameProcess::command(const std::string& line, std::chrono::milliseconds limit) {
    auto text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        // A pipe may take only part of the text, so the loop goes on from `written`.
        auto n = write(in_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "error the game's input is closed";
        written += static_cast<std::size_t>(n);
    }
    return readLine(limit);
}

std::string GameProcess::readLine(std::chrono::milliseconds limit) {
    auto until = Clock::now() + limit;
    for (;;) {
        // Buffered text is served first. If one read brings "ok\nok tr", this returns "ok" and
        // leaves "ok tr" for the next call to complete.
        if (auto end = pending_.find('\n'); end != std::string::npos) {
            auto answer = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return answer;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // afresh from the fixed deadline.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        auto n = read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "error the game has ended";
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    return "error no answer within " + std::to_string(limit.count()) + " ms";
}

// Makes one word of a command: a"b becomes "a\"b". A raw line feed would end the command early, so
// it is written as backslash and n.
std::string quoted(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

std::uint16_t freeLoopbackPort() {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error("no socket for a free port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at 0, so bind lets the system choose one and getsockname reads it back.
    // The socket is closed before returning to let the caller bind that port.
    bool ok = bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
              getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(s);
    if (!ok) throw std::runtime_error("no free port on 127.0.0.1");
    return ntohs(address.sin_port);
}

}  // namespace qa::e2e
