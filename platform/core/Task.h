#pragma once
// Coroutines of the game. A controller operation that "waits" is a fire-and-forget `Task`: it
// starts at once, runs on the device's main thread until its first suspension and is resumed
// only from the frame loop (every completion reaches the main thread through the device's
// io_context before it resumes a coroutine). An exception that escapes a task ends that task
// only; the task runner logs it once.
//
// Frames of suspended tasks belong to the device's `TaskRegistry`: when a device shuts down it
// destroys every task still waiting, and a completion that arrives for a destroyed task is
// dropped instead of resuming freed memory.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

namespace qa {

class TaskRegistry {
public:
    TaskRegistry() = default;
    TaskRegistry(const TaskRegistry&) = delete;
    TaskRegistry& operator=(const TaskRegistry&) = delete;
    ~TaskRegistry();

    void add(std::coroutine_handle<> h) { live_.insert(h.address()); }
    void remove(std::coroutine_handle<> h) { live_.erase(h.address()); }
    std::size_t size() const { return live_.size(); }

    // The registry of the device whose main thread is running; null outside any device.
    static TaskRegistry* current();
    static void setCurrent(TaskRegistry* registry);

private:
    std::unordered_set<void*> live_;
};

// Called when an exception escapes a task; the device installs one that logs it.
using TaskFailureHandler = std::function<void(std::exception_ptr)>;
void setTaskFailureHandler(TaskFailureHandler handler);
void reportTaskFailure(std::exception_ptr error);

class Task {
public:
    struct promise_type {
        TaskRegistry* registry = TaskRegistry::current();

        Task get_return_object() {
            auto h = std::coroutine_handle<promise_type>::from_promise(*this);
            if (registry) registry->add(h);
            return Task{};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept {
            if (registry) registry->remove(std::coroutine_handle<promise_type>::from_promise(*this));
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { reportTaskFailure(std::current_exception()); }
    };
};

// Shared between a suspended coroutine and the completion that will resume it. The awaiter
// clears `waiting` when its frame is destroyed, so a late completion finds nobody to resume.
template <typename T>
struct CompletionSlot {
    std::coroutine_handle<> waiting;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
class Completer {
public:
    explicit Completer(std::shared_ptr<CompletionSlot<T>> slot) : slot_(std::move(slot)) {}

    void succeed(T value) const {
        finish([&](auto& s) { s.value.emplace(std::move(value)); });
    }
    void fail(std::exception_ptr error) const {
        finish([&](auto& s) { s.error = error; });
    }

private:
    template <typename Fill>
    void finish(Fill fill) const {
        auto& s = *slot_;
        if (s.done) return;
        s.done = true;
        fill(s);
        if (auto h = std::exchange(s.waiting, nullptr)) h.resume();
    }
    std::shared_ptr<CompletionSlot<T>> slot_;
};

// Awaits an operation that reports through a `Completer`. The initiator is called once, on
// suspension; it must arrange for the completer to be called on the main thread.
template <typename T>
class CallbackAwaitable {
public:
    using Initiator = std::function<void(Completer<T>)>;
    explicit CallbackAwaitable(Initiator start) : start_(std::move(start)) {}
    CallbackAwaitable(CallbackAwaitable&&) noexcept = default;
    CallbackAwaitable(const CallbackAwaitable&) = delete;
    ~CallbackAwaitable() {
        if (slot_) slot_->waiting = nullptr;
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) {
        slot_ = std::make_shared<CompletionSlot<T>>();
        start_(Completer<T>{slot_});
        if (slot_->done) return false;  // completed inline: continue without suspending
        slot_->waiting = h;
        return true;
    }
    T await_resume() {
        if (slot_->error) std::rethrow_exception(slot_->error);
        return std::move(*slot_->value);
    }

private:
    Initiator start_;
    std::shared_ptr<CompletionSlot<T>> slot_;
};

// Operations without a result complete with this.
struct Done {};

}  // namespace qa
