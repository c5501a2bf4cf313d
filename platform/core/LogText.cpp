/*
 * Turns UTF-8 text into one printable log line, scanning by byte: each position is tested first
 * for a multi-byte control or line separator, then for ASCII controls, quotes and backslashes, and
 * other bytes are copied unchanged.
 */
#include "platform/core/LogText.h"

#include <utility>

#include <fmt/format.h>

namespace qa {

namespace {

// The code point of a C1 control (U+0080..U+009F) or U+2028/U+2029 starting at `i` of
// UTF-8 text, with its length; 0 for anything else.
std::pair<unsigned, std::size_t> hiddenBreak(std::string_view text, std::size_t i) {
    // Reads past the end give 0, so a sequence cut short matches nothing.
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    if (byte(i) == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
        return {byte(i + 1), 2};
    }
    if (byte(i) == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
        // E2 80 A8 gives 0x2000 + 0xA8 - 0x80 = 0x2028.
        return {0x2000u + byte(i + 2) - 0x80u, 3};
    }
    return {0, 0};
}

}  // namespace

std::string logText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        auto [point, length] = hiddenBreak(text, i);
        if (length != 0) {
            out += fmt::format("\\u{:04x}", point);
            i += length;
            continue;
        }
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Doubled so that a backslash already in the text cannot pass for an escape written
            // here.
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default:
                // `c` is unsigned, so UTF-8 bytes from 0x80 up are not taken for controls.
                if (c < 0x20 || c == 0x7F) {
                    out += fmt::format("\\x{:02x}", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    return out;
}

}  // namespace qa
