#pragma once
// A stand-in for Redis on an ephemeral loopback port, whose answers the test writes: it reads
// RESP commands and hands each to the test's `answer`, which returns the raw bytes to send
// back (and may sleep first, to play a slow Redis, or have them sent a piece at a time). Every
// loop is bounded: the server stops
// with the object, and a connection that stays silent is polled, not waited on forever.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qa::roomd::test {

using RedisCommand = std::vector<std::string>;

// Raw RESP bytes, sent whole, or in pieces of `piece` bytes with `gap` between them.
struct FakeReply {
    FakeReply(std::string b) : bytes(std::move(b)) {}  // a plain reply is just its bytes
    FakeReply(const char* b) : bytes(b) {}
    FakeReply(std::string b, std::size_t p, std::chrono::milliseconds g) : bytes(std::move(b)), piece(p), gap(g) {}
    std::string bytes;
    std::size_t piece = 0;
    std::chrono::milliseconds gap{0};
};

class FakeRedis {
public:
    using Answer = std::function<FakeReply(const RedisCommand&)>;

    // What a healthy Redis says to the node's registration and lease renewals; for EVAL of
    // the claims 1 (granted), for the look-ups nil (nothing found).
    static FakeReply usual(const RedisCommand& command);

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
    bool sendAll(int fd, const FakeReply& reply);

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
