/*
 * Delayed calls and frame waits are kept in two separate lists, and each pass moves the work it is
 * about to run out of its list first. Code run by a pass can therefore add to either list without
 * disturbing the loop.
 */
#include "platform/core/Scheduler.h"

#include <algorithm>

namespace qa {

void Scheduler::schedule(DeviceTime due, std::weak_ptr<void> alive, std::function<void()> call, std::string name) {
    calls_.push_back({due, nextOrder_++, std::move(alive), std::move(call), std::move(name)});
}

void Scheduler::runDue(DeviceTime now) {
    // Take out what is due now; anything scheduled by these calls lands in calls_ for later.
    std::vector<Call> due;
    // Calls still to come move to the front and stay; one due exactly at `now` counts as due.
    auto split = std::stable_partition(calls_.begin(), calls_.end(), [&](const Call& c) { return c.due > now; });
    std::move(split, calls_.end(), std::back_inserter(due));
    calls_.erase(split, calls_.end());
    // Equal times run in scheduling order: dues 5, 3, 5 with orders 0, 1, 2 run as 1, 0, 2.
    std::sort(due.begin(), due.end(),
              [](const Call& a, const Call& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& c : due)
        if (!c.alive.expired()) c.call();
}

CallbackAwaitable<Done> Scheduler::nextFrame() {
    return CallbackAwaitable<Done>([this](Completer<Done> done) { frameWaiters_.push_back(std::move(done)); });
}

void Scheduler::resumeFrameTasks() {
    auto waiting = std::move(frameWaiters_);
    frameWaiters_.clear();
    for (auto& w : waiting) w.succeed(Done{});
}

}  // namespace qa
