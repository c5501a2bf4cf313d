#pragma once
// Logging of one device: info and error lines through spdlog. Each device has its own logger
// (named after its data folder) installed for its main thread, so the lines of several devices
// in one test process stay apart and a test can capture exactly one device's lines.

#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qa {

// Keeps every line a logger writes, for tests and the automation interface.
class CapturedLog {
public:
    struct Line {
        spdlog::level::level_enum level;
        std::string text;
    };
    void add(spdlog::level::level_enum level, std::string text);
    std::vector<Line> lines() const;
    std::size_t count(std::string_view text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

std::shared_ptr<spdlog::logger> makeDeviceLogger(const std::string& name, bool toStderr,
                                                 std::shared_ptr<CapturedLog> capture);

// The logger of the device whose thread this is, or spdlog's default one.
spdlog::logger& log();
void setThreadLogger(std::shared_ptr<spdlog::logger> logger);

}  // namespace qa
