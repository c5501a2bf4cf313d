/*
 * Creates, runs and destroys a device on one thread, alternating queued jobs with frames until the
 * destructor sets `stop_`. The constructor blocks on a promise until setup has finished, so
 * `device_` is set before a `call` can use it.
 */
#include "platform/device/DeviceThread.h"

#include <chrono>

namespace qa {

DeviceThread::DeviceThread(DeviceOptions options, std::function<void(Device&)> setup) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread(&DeviceThread::loop, this, std::move(options), std::move(setup), std::move(ready));
    try {
        started.get();
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread ends the program.
        thread_.join();
        throw;
    }
}

DeviceThread::~DeviceThread() {
    stop_ = true;
    thread_.join();
}

void DeviceThread::loop(DeviceOptions options, std::function<void(Device&)> setup, std::promise<void> ready) {
    std::unique_ptr<Device> device;
    try {
        device = std::make_unique<Device>(std::move(options));
        setup(*device);
        device_ = device.get();
    } catch (...) {
        ready.set_exception(std::current_exception());
        return;
    }
    ready.set_value();
    while (!stop_) {
        runJobs();
        device->frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A job queued during the last frame still runs, so its `call` gets an answer.
    runJobs();
}

void DeviceThread::enqueue(std::function<void()> job) {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(std::move(job));
}

void DeviceThread::runJobs() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(jobsMutex_);
        // Jobs run without the lock, so they may queue others.
        ready.swap(jobs_);
    }
    for (auto& job : ready) job();
}

}  // namespace qa
