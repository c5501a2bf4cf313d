/*
 * Checks how coroutines wait for callbacks and continue: after a worker thread, after an error,
 * inline, and from frame to frame. Waiting tasks are kept by a current registry, and exceptions
 * that leave a task go to a failure handler, so the fixture installs both before a test and
 * removes them afterwards. Results from workers travel through an io_context and arrive only while
 * the test polls it, which fixes the thread on which a task resumes.
 */
#include "platform/core/RoomServiceError.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <thread>
#include <vector>

namespace qa::test {
namespace {

class Tasks : public ::testing::Test {
protected:
    void SetUp() override {
        TaskRegistry::setCurrent(&registry);
        setTaskFailureHandler([this](std::exception_ptr) { ++failures; });
    }
    void TearDown() override {
        // Joining comes first, as the workers use this fixture's io and a std::thread destroyed
        // while joinable ends the process.
        for (auto& worker : workers) worker.join();
        TaskRegistry::setCurrent(nullptr);
        setTaskFailureHandler(nullptr);
    }
    // An operation finished by a worker thread that, like the downloader and the room client,
    // hands the result to the main thread's io_context.
    CallbackAwaitable<int> workOffThread(int value, bool failWithService = false) {
        return CallbackAwaitable<int>([this, value, failWithService](Completer<int> done) {
            workers.emplace_back([this, value, failWithService, done] {
                // The worker only posts; the completion, and with it the rest of the task, runs on
                // the thread that polls io.
                boost::asio::post(io, [value, failWithService, done] {
                    if (failWithService)
                        done.fail(std::make_exception_ptr(RoomServiceError(4301, "no such room")));
                    else
                        done.succeed(value * 2);
                });
            });
        });
    }
    // Polls like the frame loop does, for a bounded number of rounds.
    void pollUntil(const std::function<bool()>& done) {
        // At least 1 ms a round, so a result that never comes ends the wait after some two seconds
        // and the caller's checks fail, rather than the test hanging.
        for (int i = 0; i < 2000 && !done(); ++i) {
            io.poll();
            // A poll that runs out of work stops the context, and without a restart later polls
            // would return at once and miss the worker's post.
            io.restart();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    boost::asio::io_context io;
    TaskRegistry registry;
    int failures = 0;
    std::vector<std::thread> workers;  // joined by the test's end: none is still ending as the process ends
};

TEST_F(Tasks, ResumeOnTheThreadThatPollsAfterTheWorkerFinished) {
    std::thread::id resumedOn;
    int result = 0;
    auto task = [&]() -> Task {
        result = co_await workOffThread(21);
        resumedOn = std::this_thread::get_id();
    };
    task();
    EXPECT_EQ(result, 0);  // suspended until the main thread polls
    EXPECT_EQ(registry.size(), 1u);
    pollUntil([&] { return result != 0; });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_EQ(registry.size(), 0u);
}

TEST_F(Tasks, AServiceErrorReachesTheAwaitingCodeWithItsCode) {
    int code = 0;
    auto task = [&]() -> Task {
        try {
            co_await workOffThread(1, true);
        } catch (const RoomServiceError& e) {
            code = e.code();
        }
    };
    task();
    pollUntil([&] { return code != 0; });
    EXPECT_EQ(code, 4301);
    // The task caught the error itself, so the failure handler is not called.
    EXPECT_EQ(failures, 0);
}

TEST_F(Tasks, AnUncaughtExceptionEndsOnlyThatTaskAndIsReportedOnce) {
    bool after = false;
    auto failing = [&]() -> Task {
        // The error is thrown from the co_await, so the next line is not reached.
        co_await workOffThread(1, true);
        after = true;
    };
    failing();
    pollUntil([&] { return failures > 0; });
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(after);
}

TEST_F(Tasks, ATaskDestroyedWhileWaitingIgnoresItsLateCompletion) {
    // Declared outside the block so that the completer outlives the registry and the waiting task.
    std::optional<Completer<int>> late;
    bool resumed = false;
    {
        TaskRegistry shortLived;
        TaskRegistry::setCurrent(&shortLived);
        auto task = [&]() -> Task {
            co_await CallbackAwaitable<int>([&](Completer<int> c) { late.emplace(c); });
            resumed = true;
        };
        task();
        // Switched back before the block ends, so that the current registry is not left pointing
        // at a destroyed one.
        TaskRegistry::setCurrent(&registry);
    }
    late->succeed(1);
    EXPECT_FALSE(resumed);
}

TEST_F(Tasks, AnInlineCompletionContinuesWithoutSuspending) {
    int result = 0;
    auto task = [&]() -> Task { result = co_await CallbackAwaitable<int>([](Completer<int> c) { c.succeed(7); }); };
    task();
    // Nothing was polled: the value was already there when task returned.
    EXPECT_EQ(result, 7);
}

TEST_F(Tasks, NextFrameResumesOnTheFollowingFrameOnly) {
    Scheduler scheduler;
    int steps = 0;
    auto task = [&]() -> Task {
        ++steps;
        co_await scheduler.nextFrame();
        ++steps;
        co_await scheduler.nextFrame();
        ++steps;
    };
    task();
    EXPECT_EQ(steps, 1);
    scheduler.resumeFrameTasks();
    // The second wait begins during this call, yet it is held for the next one, so each call moves
    // the task by one step.
    EXPECT_EQ(steps, 2);
    scheduler.resumeFrameTasks();
    EXPECT_EQ(steps, 3);
}

}  // namespace
}  // namespace qa::test
