/*
 * Finds character boundaries by telling continuation bytes (10xxxxxx) from all others. `length`,
 * `truncate`, `dropLast` and `next` rely on that test alone and do not check the text, while
 * `valid` compares each lead byte with the bytes that follow it.
 */
#include "platform/core/Utf8.h"

namespace qa::utf8 {
namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::size_t length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if (!continuation(c)) ++n;
    return n;
}

std::string truncate(std::string_view text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (continuation(text[i])) continue;
        // With a limit of 1, the bytes C3 A9 61 are cut at `i` = 2, which keeps both bytes of the
        // first character.
        if (seen == characters) return std::string(text.substr(0, i));
        ++seen;
    }
    return std::string(text);
}

std::string dropLast(std::string_view text) {
    if (text.empty()) return {};
    std::size_t i = text.size() - 1;
    while (i > 0 && continuation(text[i])) --i;
    return std::string(text.substr(0, i));
}

bool valid(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // 4 marks a byte that cannot start a character.
        std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
        // A three-byte lead at 0 in a two-byte text gives 0 + 2 >= 2 and is refused before the
        // loop reads past the end.
        if (extra == 4 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if (!continuation(text[i + k])) return false;
        i += extra + 1;
    }
    return true;
}

std::size_t next(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && continuation(text[at])) ++at;
    return at;
}

char32_t decodeAt(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[k])); };
    char32_t c = byte(at);
    std::size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // Leaves the lead byte's own bits: 0x1F, 0x0F or 0x07 for one, two or three further bytes.
    if (extra) c &= 0x3F >> extra;
    for (std::size_t k = 1; k <= extra && at + k < text.size(); ++k) c = (c << 6) | (byte(at + k) & 0x3F);
    return c;
}

}  // namespace qa::utf8
