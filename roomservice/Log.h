#pragma once
// The server's log: one line per connection opened or closed and per room created or
// removed, plus refusals worth an operator's eye. Never a key or a session token.

#include <spdlog/spdlog.h>

namespace qa::roomd {

spdlog::logger& log();

}  // namespace qa::roomd
