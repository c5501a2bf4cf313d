#pragma once
// Notification lists of the room client. Subscribing gives a `Subscription`; destroying or
// resetting it removes the handler, so a controller replaces its handlers by assigning new
// subscriptions over the old ones. A handler may subscribe, unsubscribe (itself or others) or
// call the client while it runs: an emission walks a snapshot of the list, skips handlers
// removed meanwhile and leaves handlers added meanwhile for the next notification. A
// subscription may outlive its client; resetting it then does nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qa {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(const Args&...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() { clear(); }

    Subscription subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>(Entry{std::move(handler), true});
        entries_->push_back(entry);
        std::weak_ptr<Entries> list = entries_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([list, weakEntry] {
            auto entries = list.lock();
            auto target = weakEntry.lock();
            if (!entries || !target) return;
            target->live = false;
            std::erase(*entries, target);
        });
    }

    void emit(const Args&... args) const {
        const auto snapshot = *entries_;
        for (const auto& entry : snapshot) {
            if (entry->live) entry->handler(args...);
        }
    }

    // Drops every handler, also those of an emission still walking its snapshot.
    void clear() {
        for (const auto& entry : *entries_) entry->live = false;
        entries_->clear();
    }

    std::size_t size() const { return entries_->size(); }

private:
    struct Entry {
        Handler handler;
        bool live;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace qa
