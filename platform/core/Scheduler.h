#pragma once
// Delayed calls and per-frame tasks of one device, run from its frame loop on the main thread.
// A call scheduled while due calls are running fires on a later pass, never in the same one,
// so a call that reschedules itself cannot starve the frame.

#include "platform/core/Clock.h"
#include "platform/core/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qa {

class Scheduler {
public:
    // `alive` expires when the owner of the call goes away; the call is then dropped.
    void schedule(DeviceTime due, std::weak_ptr<void> alive, std::function<void()> call, std::string name);
    void runDue(DeviceTime now);
    std::size_t pending() const { return calls_.size(); }

    // Suspends a task until the next frame, so a wait that spans frames never blocks one.
    CallbackAwaitable<Done> nextFrame();
    void resumeFrameTasks();

private:
    struct Call {
        DeviceTime due;
        std::uint64_t order;
        std::weak_ptr<void> alive;
        std::function<void()> call;
        std::string name;
    };
    std::vector<Call> calls_;
    std::uint64_t nextOrder_ = 0;
    std::vector<Completer<Done>> frameWaiters_;
};

}  // namespace qa
