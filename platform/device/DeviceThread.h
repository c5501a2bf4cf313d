#pragma once
// The multi-device harness: a device on a thread of its own, running frames continuously the
// way a phone does, so its network traffic flows while the test thread waits. The test acts
// on it only through `call`, which runs a function on the device's thread between two frames
// and hands back its result (or rethrows its exception), so no state is shared unguarded.

#include "platform/device/Device.h"
#include "platform/device/Driver.h"

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace qa {

class DeviceThread {
public:
    // `setup` runs on the new thread once the device exists (load the scene, provide services,
    // start); it may throw, and the constructor then rethrows.
    DeviceThread(DeviceOptions options, std::function<void(Device&)> setup);
    ~DeviceThread();
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    template <typename F>
    auto call(F&& f) -> decltype(f(std::declval<Driver&>())) {
        using R = decltype(f(std::declval<Driver&>()));
        std::packaged_task<R()> job([&] {
            Driver driver(*device_);
            return f(driver);
        });
        auto result = job.get_future();
        enqueue([&job] { job(); });
        return result.get();
    }

private:
    void loop(DeviceOptions options, std::function<void(Device&)> setup, std::promise<void> ready);
    void enqueue(std::function<void()> job);
    void runJobs();

    // Jobs run between frames, outside the io_context, so a job may itself run frames.
    std::mutex jobsMutex_;
    std::deque<std::function<void()>> jobs_;

    Device* device_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace qa
