/*
 * Walks UTF-8 text at two levels: code points, found by skipping continuation bytes, and clusters,
 * which join the code points drawn as one. The cluster functions are built on next and decodeAt,
 * and trimming uses the same steps from both ends. Positions are byte offsets throughout, while
 * length and truncate count code points.
 */
#include "platform/core/Utf8.h"

#include <algorithm>

namespace qa::utf8 {
namespace {
// Bytes after the first of a character have the bit form 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

constexpr char32_t kJoiner = 0x200D;

// Code points that belong to the character before them.
bool extends(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF) ||
           c == kJoiner;
}

bool regionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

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
        // Cutting at the start of the next character keeps the last one whole: "a中b" limited to 2
        // is cut at byte 4, after the three bytes of 中.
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
        // The lead byte's high bits tell how many bytes follow; 4 marks a byte that cannot start a
        // character, such as a stray continuation byte.
        std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
        // The last byte needed, at i + extra, must lie inside the text; this also keeps the loop
        // below within bounds.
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

std::size_t previous(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && continuation(text[at])) --at;
    return at;
}

// An offset past the end becomes the text's size, which is itself a boundary.
std::size_t boundary(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && continuation(text[at])) --at;
    return at;
}

std::size_t nextCluster(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    char32_t first = decodeAt(text, at);
    std::size_t end = next(text, at);
    char32_t last = first;
    // Only two flag letters pair up, so three in a row (12 bytes) give clusters ending at 8 and
    // 12.
    if (regionalIndicator(first) && end < text.size() && regionalIndicator(decodeAt(text, end))) {
        last = decodeAt(text, end);
        end = next(text, end);
    }
    while (end < text.size()) {
        char32_t c = decodeAt(text, end);
        // A joiner also pulls in the code point after it, even one that would otherwise start a
        // new cluster.
        if (!extends(c) && last != kJoiner) break;
        last = c;
        end = next(text, end);
    }
    return end;
}

// Clusters are found from the start of the text: a flag's letters pair up from there, and the
// texts of a field are short.
std::size_t previousCluster(std::string_view text, std::size_t at) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < at && i < text.size();) {
        start = i;
        i = nextCluster(text, i);
        // Stops at the cluster that reaches or contains `at`: with two flags of 8 bytes each, 16
        // gives 8.
        if (i >= at) break;
    }
    return std::min(start, at);
}

char32_t decodeAt(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[k])); };
    char32_t c = byte(at);
    std::size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // Strips the length bits from the lead byte: for 中 (E4 B8 AD) the mask is 0x0F, leaving 4, and
    // the next two bytes make it 0x138 and then 0x4E2D.
    if (extra) c &= 0x3F >> extra;
    for (std::size_t k = 1; k <= extra && at + k < text.size(); ++k) c = (c << 6) | (byte(at + k) & 0x3F);
    return c;
}

namespace {
bool isBlank(char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0xA0 || c == 0x3000; }
}  // namespace

std::string trimBlanks(std::string_view text) {
    std::size_t from = 0;
    while (from < text.size() && isBlank(decodeAt(text, from))) from = next(text, from);
    std::size_t to = text.size();
    // Stopping at `from` makes a text of blanks alone come out empty.
    while (to > from) {
        const std::size_t last = previous(text, to);
        if (!isBlank(decodeAt(text, last))) break;
        to = last;
    }
    return std::string(text.substr(from, to - from));
}

}  // namespace qa::utf8
