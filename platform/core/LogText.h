#pragma once
// Text from outside (another player's name, a user id, a room name) as it may go into a log:
// one line, whose quoting cannot be closed from inside, so nobody can break a line of our
// log or forge one. The room server and the game both log through it.

#include <string>
#include <string_view>

namespace qa {

// `text` with control characters (C0, DEL, C1, the Unicode line and paragraph separators),
// backslashes and double quotes escaped: one line of printable text.
std::string logText(std::string_view text);

}  // namespace qa
