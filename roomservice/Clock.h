#pragma once
// The one source of time for every deadline the server keeps (player and empty-room TTLs,
// message-rate windows). The server reads it under its state lock; a test holds a ManualClock,
// advances it from the test thread and then asks the server to run its expiry checks, so a
// 120 s TTL is tested without waiting. Network timeouts (handshake, idle) are real time.

#include <atomic>
#include <chrono>

namespace qa::roomd {

class Clock {
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual time_point now() const = 0;
};

class SystemClock final : public Clock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
};

class ManualClock final : public Clock {
public:
    time_point now() const override { return time_point(duration(elapsed_.load())); }
    void advance(duration by) { elapsed_ += by.count(); }

private:
    std::atomic<duration::rep> elapsed_{0};
};

}  // namespace qa::roomd
