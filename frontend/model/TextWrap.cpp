/*
 * Splits the text at newlines, then fills each paragraph's lines greedily: characters are added
 * while the trimmed line measures within the width, and the last allowed break is remembered. When
 * a character does not fit, the line is cut at that break, or right before the character if there
 * was none, and measuring starts again from the cut.
 */
#include "frontend/model/TextWrap.h"

#include "platform/core/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace qa::frontend {
namespace {

// Scripts written without spaces between words: a line may break on either side of these.
bool breaksFreely(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool closing(char32_t c) {
    static constexpr std::u32string_view marks = U",.;:!?)]}%，。、；：！？）》」』】〉”’…·";
    return marks.find(c) != std::u32string_view::npos;
}

bool opening(char32_t c) {
    static constexpr std::u32string_view marks = U"([{（《「『【〈“‘";
    return marks.find(c) != std::u32string_view::npos;
}

bool latinBreakAfter(char32_t c) {
    static constexpr std::u32string_view marks = U"-/,.;:!?";
    return marks.find(c) != std::u32string_view::npos;
}

bool space(char32_t c) { return c == U' ' || c == U'\t'; }

// The order of the tests matters: a space before the gap wins over the rest, and the bans around
// opening and closing marks come before the permissions, so "好。" stays whole although 好 breaks
// freely.
bool mayBreakBetween(char32_t before, char32_t after) {
    if (space(before)) return true;
    if (space(after) || opening(before) || closing(after)) return false;
    return breaksFreely(before) || breaksFreely(after) || latinBreakAfter(before);
}

std::string_view trimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::size_t skipSpaces(std::string_view s, std::size_t at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    return at;
}

void wrapParagraph(std::string_view text, float maxWidth, const MeasureText& measure, std::vector<std::string>& lines) {
    std::size_t start = 0;
    std::size_t lastBreak = 0;  // 0: none on this line yet
    std::size_t at = 0;
    while (at < text.size()) {
        auto next = utf8::next(text, at);
        // The first character of a line is taken even when it is wider than the box; otherwise the
        // cut would fall at the start and the loop would never advance.
        bool fits = at == start || measure(trimEnd(text.substr(start, next - start))) <= maxWidth;
        if (fits) {
            if (next < text.size() && mayBreakBetween(utf8::decodeAt(text, at), utf8::decodeAt(text, next)))
                lastBreak = next;
            at = next;
            continue;
        }
        // With room for three equal characters, "ab cd" has its break at 3, gives "ab" and goes on
        // at "cd".
        auto cut = lastBreak > start ? lastBreak : at;
        lines.emplace_back(trimEnd(text.substr(start, cut - start)));
        start = at = skipSpaces(text, cut);
        lastBreak = 0;
    }
    if (start < text.size() || lines.empty()) lines.emplace_back(trimEnd(text.substr(start)));
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, float maxWidth, const MeasureText& measure) {
    std::vector<std::string> lines;
    while (true) {
        auto newline = text.find('\n');
        auto paragraph = text.substr(0, newline);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        // A list of its own, because wrapParagraph adds the blank line of an empty paragraph only
        // when its list is empty.
        std::vector<std::string> wrapped;
        wrapParagraph(paragraph, maxWidth, measure, wrapped);
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
    return lines;
}

}  // namespace qa::frontend
