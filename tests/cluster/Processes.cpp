/*
 * Starts, probes and ends the real processes the cluster tests run against. A child is spawned
 * with its output in a log file, and its pid stays the one handle for signalling and reaping it.
 * The Redis wrapper picks its folder and port once and puts a new child behind them on each start,
 * so its address survives a stop and a start.
 */
#include "tests/cluster/Processes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace qa::cluster::test {
namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

std::uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose; getsockname then writes the chosen port back into `a`.
    sockaddr_in a = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool waitForPort(std::uint16_t port, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // A new socket for each try, as one whose connect failed cannot portably be used again.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(port);
        bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (up) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Child::Child(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Must follow the open of 1: standard error copies whatever 1 is at that moment, here the log.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    // Nothing else of ours: a child holding a copy of a test's socket keeps that connection
    // open after the test has closed it, so the peer never sees it end.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // posix_spawnp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    int rc = posix_spawnp(&pid_, args[0], &files, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

Child::~Child() { stop(SIGKILL); }

void Child::stop(int signal) {
    // Makes a second stop harmless, and keeps kill from getting -1, which would signal every
    // process we may signal.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, signal);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // WNOHANG gives 0 while the child still runs; its pid, or -1 on an error, ends the loop.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Once reaped, the pid may be given to an unrelated process, so it is forgotten.
    pid_ = -1;
}

Redis::Redis() {
    char pattern[] = "/tmp/qagame-redis-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    port_ = freePort();
    start();
}

Redis::~Redis() {
    // The server goes first, as its log and working folder are in the folder removed next.
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void Redis::start() {
    // Without daemonizing, the server stays the very process we spawned, so stop signals and reaps
    // the right pid.
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir",
                                 dir_.string(), "--save", "", "--appendonly", "no", "--daemonize", "no"},
        dir_ / "redis.log");
    if (!waitForPort(port_)) {
        throw std::runtime_error("redis-server did not start on port " + std::to_string(port_));
    }
}

void Redis::stop() {
    if (server_) {
        server_->stop(SIGTERM);
        server_.reset();
    }
}

std::string Redis::cli(const std::string& args) const {
    std::string command = "redis-cli -p " + std::to_string(port_) + " " + args + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    std::array<char, 4096> buffer{};
    // A line longer than the buffer arrives in pieces that join up again; newlines are kept, so a
    // count of two reads "2\n".
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        out += buffer.data();
    }
    return out;
}

}  // namespace qa::cluster::test
