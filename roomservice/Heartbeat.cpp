/*
 * One timer drives this code: watch() arms it when none is pending, each beat drops the
 * connections that have ended, and an emptied list leaves the timer at rest until the next
 * watch().
 */
#include "roomservice/Heartbeat.h"

#include <algorithm>

#include "roomservice/Outbox.h"

namespace qa::roomd {

namespace {
// Beats per idle timeout: a lost connection is dropped at most an eighth of it late.
constexpr int kBeatsPerIdle = 8;
}  // namespace

Heartbeat::Heartbeat(boost::asio::io_context& network, std::chrono::milliseconds idle) : timer_(network), idle_(idle) {}

void Heartbeat::watch(std::weak_ptr<Outlet> outlet) {
    watched_.push_back(std::move(outlet));
    if (!scheduled_) {
        schedule();
    }
}

void Heartbeat::schedule() {
    scheduled_ = true;
    // An idle timeout of 60 s beats every 7.5 s; one of 5 ms divides down to 0, which the lower
    // bound lifts to 1 ms so the timer cannot fire without pause.
    timer_.expires_after(std::max(idle_ / kBeatsPerIdle, std::chrono::milliseconds(1)));
    timer_.async_wait([this](boost::system::error_code ec) {
        scheduled_ = false;
        if (!ec) {
            beat();
        }
    });
}

void Heartbeat::beat() {
    auto now = std::chrono::steady_clock::now();
    std::erase_if(watched_, [now](const std::weak_ptr<Outlet>& w) {
        auto outlet = w.lock();
        return !outlet || !outlet->keepAlive(now);
    });
    if (!watched_.empty()) {
        schedule();
    }
}

}  // namespace qa::roomd
