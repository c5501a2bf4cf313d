#pragma once
// A stand-in for Redis on an ephemeral loopback port, whose answers the test writes: it reads
// RESP commands and hands each to the test's `answer`, which returns the raw bytes to send
// back (and may sleep first, to play a slow Redis). Every loop is bounded: the server stops
// with the object, and a connection that stays silent is polled, not waited on forever.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qa::roomd::test {

using RedisCommand = std::vector<std::string>;

class FakeRedis {
public:
    using Answer = std::function<std::string(const RedisCommand&)>;

    // What a healthy Redis says to the node's registration and lease renewals; for EVAL of
    // the claims 1 (granted), for the look-ups nil (nothing found).
    static std::string usual(const RedisCommand& command);

    explicit FakeRedis(Answer answer = usual);
    ~FakeRedis();
    FakeRedis(const FakeRedis&) = delete;
    FakeRedis& operator=(const FakeRedis&) = delete;

    std::uint16_t port() const { return port_; }
    std::string address() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    // How many commands have come in so far.
    std::size_t commands() const { return commands_.load(); }

private:
    void serve();
    void talk(int fd);
    bool sendAll(int fd, const std::string& bytes);

    Answer answer_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> commands_{0};
    std::thread thread_;
    std::mutex talkersMutex_;
    std::vector<std::thread> talkers_;  // talkersMutex_
};

// The script of an EVAL command, for telling the directory's calls apart.
bool isScript(const RedisCommand& command, const char* fragment);

}  // namespace qa::roomd::test
