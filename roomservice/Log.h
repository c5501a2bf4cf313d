#pragma once
// The server's log: one line per connection opened or closed and per room created or
// removed, plus refusals worth an operator's eye. Never a key or a session token. Every
// text that comes from outside (a user id, a room name, a game version) goes in through
// logText(), so a client cannot break a line or forge one.

#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "platform/core/LogText.h"

namespace qa::roomd {

spdlog::logger& log();

using qa::logText;  // platform/core/LogText.h

}  // namespace qa::roomd
