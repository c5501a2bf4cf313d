/*
 * Hands out one process-wide logger, adopting an already registered "roomd" or creating a
 * thread-safe one on standard error.
 */
#include "roomservice/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace qa::roomd {

spdlog::logger& log() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto existing = spdlog::get("roomd");
        return existing ? existing : spdlog::stderr_color_mt("roomd");
    }();
    return *logger;
}

}  // namespace qa::roomd
