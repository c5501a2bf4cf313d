#pragma once
// The server's log: one line per connection opened or closed and per room created or
// removed, plus refusals worth an operator's eye. Never a key or a session token. Every
// text that comes from outside (a user id, a room name, a game version) goes in through
// logText(), so a client cannot break a line or forge one.

#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

namespace qa::roomd {

spdlog::logger& log();

// `text` with control characters (C0, DEL, C1, the Unicode line and paragraph separators),
// backslashes and double quotes escaped: one line of printable text, whose quoting in the
// log cannot be closed from inside.
std::string logText(std::string_view text);

}  // namespace qa::roomd
