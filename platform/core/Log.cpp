/*
 * Gives each device's thread its own logger and can copy that logger's lines into memory. A logger
 * is made with the wanted sinks and installed for the calling thread; from then on log() on that
 * thread returns it, and other threads are unaffected. Captured lines sit behind a mutex, so they
 * can be read while another thread is logging.
 */
#include "platform/core/Log.h"

#include "platform/core/RoomServiceError.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>

namespace qa {
namespace {

thread_local std::shared_ptr<spdlog::logger> threadLogger;

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CaptureSink(std::shared_ptr<CapturedLog> target) : target_(std::move(target)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The payload is only a view into the message being logged, so its text is copied to
        // outlive this call.
        target_->add(msg.level, std::string(msg.payload.begin(), msg.payload.end()));
    }
    void flush_() override {}

private:
    std::shared_ptr<CapturedLog> target_;
};

}  // namespace

void CapturedLog::add(spdlog::level::level_enum level, std::string text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::move(text)});
}

std::vector<CapturedLog::Line> CapturedLog::lines() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, which later lines cannot change.
    return lines_;
}

std::size_t CapturedLog::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    // Counts lines equal to the whole text; one that merely contains it does not count.
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; }));
}

void CapturedLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

std::shared_ptr<spdlog::logger> makeDeviceLogger(const std::string& name, bool toStderr,
                                                 std::shared_ptr<CapturedLog> capture) {
    std::vector<spdlog::sink_ptr> sinks;
    if (toStderr) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    if (capture) sinks.push_back(std::make_shared<CaptureSink>(std::move(capture)));
    auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
    // Debug and trace lines are dropped here, before they reach a capture.
    logger->set_level(spdlog::level::info);
    return logger;
}

spdlog::logger& log() { return threadLogger ? *threadLogger : *spdlog::default_logger(); }

// A null logger puts the thread back on spdlog's default.
void setThreadLogger(std::shared_ptr<spdlog::logger> logger) { threadLogger = std::move(logger); }

void logServiceError(const RoomServiceError& error) { log().error("{0}, {1}", error.code(), error.detail()); }

}  // namespace qa
