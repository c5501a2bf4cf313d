#pragma once
// What an operator scrapes from a node: open connections, rooms, messages delivered
// (replies and pushes), refusals by code and the directory's latency, as Prometheus text.
// The threads write under the state lock; anything may read at any time, so every figure is
// an atomic.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace qa::roomd {

class Metrics {
public:
    std::atomic<std::int64_t> connections{0};
    std::atomic<std::int64_t> rooms{0};
    std::atomic<std::uint64_t> deliveries{0};
    // 1 while the cluster's directory answers; always 1 without a cluster.
    std::atomic<int> directoryUp{1};

    void refused(int code);
    void directoryCall(std::chrono::steady_clock::duration took, bool failed);

    // The exposition text of every figure.
    std::string prometheus() const;

    // Upper bounds of the latency buckets, in microseconds.
    static constexpr std::array<std::int64_t, 12> kBucketsUs = {100,   250,   500,   1000,   2500,   5000,
                                                                10000, 25000, 50000, 100000, 250000, 1000000};

private:
    // Refusal codes are 4000..4999; a slot per code keeps counting lock-free.
    static constexpr int kFirstCode = 4000;
    std::array<std::atomic<std::uint64_t>, 1000> refusals_{};
    std::array<std::atomic<std::uint64_t>, kBucketsUs.size() + 1> latency_{};
    std::atomic<std::uint64_t> latencySumUs_{0};
    std::atomic<std::uint64_t> directoryFailures_{0};
};

}  // namespace qa::roomd
