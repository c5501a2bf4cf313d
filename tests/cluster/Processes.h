#pragma once
// Child processes a cluster test owns by their pid: a redis-server of its own (in its own
// folder, on a free loopback port, never saving to disk) and qagame-roomd nodes that a test
// can kill outright. Every wait is bounded; the destructors stop what is still running.

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qa::cluster::test {

// A port on 127.0.0.1 that was free a moment ago.
std::uint16_t freePort();

// Waits (bounded) until something accepts TCP connections on 127.0.0.1:port.
bool waitForPort(std::uint16_t port, std::chrono::milliseconds limit = std::chrono::seconds(5));

class Child {
public:
    // Throws std::runtime_error when the program cannot be spawned; its output goes to `log`.
    Child(const std::vector<std::string>& argv, const std::filesystem::path& log);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Sends the signal and waits (bounded) for the process to end.
    void stop(int signal);

private:
    pid_t pid_ = -1;
};

class Redis {
public:
    // Starts a redis-server on a free port in a fresh folder.
    Redis();
    ~Redis();

    std::uint16_t port() const { return port_; }
    std::string address() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    void stop();
    // Starts it again on the same port, empty, as a restarted Redis without persistence.
    void start();
    // What a command prints (redis-cli), for looking at the directory's keys.
    std::string cli(const std::string& args) const;

private:
    std::filesystem::path dir_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Child> server_;
};

}  // namespace qa::cluster::test
