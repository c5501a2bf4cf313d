/*
 * Checks delayed calls: when they run, in what order, and what happens when their owner is gone.
 * Nothing depends on real time. The clock is manual, and a call fires only when the test moves the
 * clock and then runs what is due. Some tests go through a behaviour's named call, others hand
 * functions straight to the scheduler.
 */
#include "Recorder.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "tests/platform_core/SceneParts.h"

#include <gtest/gtest.h>

namespace qa::test {
namespace {

class DelayedCalls : public ::testing::Test, protected SceneParts {
protected:
    void SetUp() override {
        journal().clear();
        registry.behaviour<Recorder>("Recorder");
        loadText("t.json", R"({"name": "R", "children": [{"name": "A", "behaviours": ["Recorder"]}]})");
        scene.announceCreated();
        // Drops the lines that creation has just written.
        journal().clear();
        recorder = scene.require("R/A").behaviour<Recorder>();
    }
    // Both steps are needed: moving the clock runs nothing by itself.
    void advance(double seconds) {
        clock.advance(Seconds(seconds));
        scheduler.runDue(clock.now());
    }
    std::size_t pings() const {
        return static_cast<std::size_t>(std::count(journal().begin(), journal().end(), "A.Ping"));
    }

    Recorder* recorder = nullptr;
};

TEST_F(DelayedCalls, RunOnceWhenTheClockReachesThem) {
    recorder->callLater("Ping", 1.5);
    advance(1.4);
    EXPECT_EQ(pings(), 0u);
    advance(0.1);
    EXPECT_EQ(pings(), 1u);
    advance(10);
    EXPECT_EQ(pings(), 1u);
}

TEST_F(DelayedCalls, UnknownNameFailsWhenScheduled) {
    // The recorder allows only Ping, so the mistake shows at the call and not when the time comes.
    EXPECT_THROW(recorder->callLater("Pong", 1), std::logic_error);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(DelayedCalls, CallsFireInDueOrderThenSchedulingOrder) {
    std::vector<int> order;
    auto alive = std::make_shared<bool>(true);
    scheduler.schedule(
        clock.now() + DeviceClock::toDeviceTime(Seconds(2)), alive, [&] { order.push_back(2); }, "b");
    scheduler.schedule(
        clock.now() + DeviceClock::toDeviceTime(Seconds(1)), alive, [&] { order.push_back(1); }, "a");
    scheduler.schedule(
        clock.now() + DeviceClock::toDeviceTime(Seconds(1)), alive, [&] { order.push_back(11); }, "c");
    advance(5);
    // 1 and 11 are due at the same second and keep the order in which they were scheduled; 2 was
    // scheduled first but is due last.
    EXPECT_EQ(order, (std::vector<int>{1, 11, 2}));
}

TEST_F(DelayedCalls, ACallScheduledByADueCallFiresOnALaterPass) {
    auto alive = std::make_shared<bool>(true);
    int runs = 0;
    // It schedules itself again for the current time. If one pass also ran calls added during that
    // pass, runDue would never return.
    std::function<void()> again = [&] {
        ++runs;
        scheduler.schedule(clock.now(), alive, again, "again");
    };
    scheduler.schedule(clock.now(), alive, again, "again");
    scheduler.runDue(clock.now());
    EXPECT_EQ(runs, 1);
    scheduler.runDue(clock.now());
    EXPECT_EQ(runs, 2);
}

TEST_F(DelayedCalls, ACallOfADestroyedBehaviourIsDropped) {
    recorder->callLater("Ping", 1);
    scene.destroy(scene.require("R/A"));
    scene.endFrame();
    advance(2);
    EXPECT_EQ(pings(), 0u);
}

}  // namespace
}  // namespace qa::test
