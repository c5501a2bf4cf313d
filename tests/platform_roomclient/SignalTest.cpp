#include "platform/roomclient/Signal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qa::test {
namespace {

TEST(Signal, ASubscriptionEndsWithItsHandleAndCanBeReplaced) {
    Signal<int> signal;
    std::vector<std::string> calls;
    Subscription first = signal.subscribe([&](int v) { calls.push_back("first " + std::to_string(v)); });
    signal.emit(1);
    // A later entry into a room assigns over the earlier subscription.
    first = signal.subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });
    signal.emit(2);
    first.reset();
    signal.emit(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 2"}));
    EXPECT_EQ(signal.size(), 0u);
}

TEST(Signal, HandlersChangeTheListWhileTheyRun) {
    Signal<int> signal;
    std::vector<std::string> calls;
    Subscription added, victim, self;
    self = signal.subscribe([&](int v) {
        calls.push_back("self " + std::to_string(v));
        self.reset();    // unsubscribe itself while running
        victim.reset();  // and a handler that has not run yet
        added = signal.subscribe([&](int w) { calls.push_back("added " + std::to_string(w)); });
    });
    victim = signal.subscribe([&](int v) { calls.push_back("victim " + std::to_string(v)); });
    signal.emit(1);
    signal.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"self 1", "added 2"}));
}

TEST(Signal, ClearingStopsARunningEmissionAndHandlesOutliveTheSignal) {
    auto signal = std::make_optional<Signal<int>>();
    int later = 0;
    Subscription first = signal->subscribe([&](int) { signal->clear(); });
    Subscription second = signal->subscribe([&](int) { ++later; });
    signal->emit(1);
    EXPECT_EQ(later, 0);
    Subscription third = signal->subscribe([&](int) { ++later; });
    signal.reset();
    third.reset();  // the signal is gone: nothing to do, nothing to crash
    EXPECT_FALSE(third.active());
}

}  // namespace
}  // namespace qa::test
