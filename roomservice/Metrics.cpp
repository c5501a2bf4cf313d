/*
 * Counts refusals and directory calls in fixed arrays of atomics and renders them as text. Writers
 * touch only their own slots; prometheus() adds the latency slots up when it reads, without
 * stopping the writers.
 */
#include "roomservice/Metrics.h"

#include <fmt/format.h>

namespace qa::roomd {

// Code 4003 counts in slot 3; codes outside the range are dropped. Relaxed order is enough, since
// no other data depends on the count.
void Metrics::refused(int code) {
    if (code >= kFirstCode && code < kFirstCode + static_cast<int>(refusals_.size())) {
        refusals_[static_cast<std::size_t>(code - kFirstCode)].fetch_add(1, std::memory_order_relaxed);
    }
}

void Metrics::directoryCall(std::chrono::steady_clock::duration took, bool failed) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    std::size_t bucket = 0;
    // Bounds are inclusive: 250 us stays in slot 1, 300 us goes to slot 2, and anything above one
    // second lands in the extra last slot.
    while (bucket < kBucketsUs.size() && us > kBucketsUs[bucket]) {
        ++bucket;
    }
    latency_[bucket].fetch_add(1, std::memory_order_relaxed);
    latencySumUs_.fetch_add(static_cast<std::uint64_t>(us), std::memory_order_relaxed);
    if (failed) {
        directoryFailures_.fetch_add(1, std::memory_order_relaxed);
    }
}

std::string Metrics::prometheus() const {
    std::string out;
    auto gauge = [&out](const char* name, const char* help, auto value, const char* type = "gauge") {
        out += fmt::format("# HELP {0} {1}\n# TYPE {0} {2}\n{0} {3}\n", name, help, type, value);
    };
    gauge("qagame_connections", "Open client connections.", connections.load());
    gauge("qagame_rooms", "Rooms held by this node.", rooms.load());
    gauge("qagame_deliveries_total", "Messages delivered to connections (replies and pushes).", deliveries.load(),
          "counter");
    gauge("qagame_directory_up", "1 while the cluster's directory answers.", directoryUp.load());
    gauge("qagame_directory_failures_total", "Directory calls that failed.", directoryFailures_.load(), "counter");

    out += "# HELP qagame_refusals_total Requests refused, by error code.\n# TYPE qagame_refusals_total counter\n";
    for (std::size_t i = 0; i < refusals_.size(); ++i) {
        // Codes never refused are left out, which spares up to a thousand zero lines.
        if (auto n = refusals_[i].load(); n != 0) {
            out += fmt::format("qagame_refusals_total{{code=\"{}\"}} {}\n", kFirstCode + static_cast<int>(i), n);
        }
    }

    out += "# HELP qagame_directory_seconds Latency of directory calls.\n# TYPE qagame_directory_seconds histogram\n";
    // Each slot holds only its own calls, while Prometheus expects running totals: slots of 3 and
    // 2 print as 3 and 5.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBucketsUs.size(); ++i) {
        cumulative += latency_[i].load();
        out += fmt::format("qagame_directory_seconds_bucket{{le=\"{}\"}} {}\n", kBucketsUs[i] / 1e6, cumulative);
    }
    cumulative += latency_.back().load();
    out += fmt::format("qagame_directory_seconds_bucket{{le=\"+Inf\"}} {}\n", cumulative);
    out += fmt::format("qagame_directory_seconds_sum {}\n", latencySumUs_.load() / 1e6);
    // Taken from the same running total, so it equals the +Inf bucket even if calls arrive
    // meanwhile. The sum is read separately and may differ by those calls.
    out += fmt::format("qagame_directory_seconds_count {}\n", cumulative);
    return out;
}

}  // namespace qa::roomd
