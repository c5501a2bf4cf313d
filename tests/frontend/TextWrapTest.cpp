/*
 * Checks line breaking with a simple width function in place of a font. A table fixes the break
 * rules one at a time, then a sweep over many widths checks what must hold for any text: lines
 * fit, characters stay whole and nothing but spaces is lost.
 */
#include "frontend/model/TextWrap.h"
#include "platform/core/Utf8.h"

#include <gtest/gtest.h>

namespace qa::frontend {
namespace {

// Latin characters are 10 wide, every other character 20: roughly what a CJK font does.
float measure(std::string_view text) {
    float width = 0;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing, so a character of several bytes is counted
        // once, at its first byte.
        if (byte < 0x80)
            width += 10;
        else if ((byte & 0xC0) != 0x80)
            width += 20;
    }
    return width;
}

using Lines = std::vector<std::string>;

struct WrapCase {
    int line;
    const char* reason;
    const char* text;
    float width;
    // The lines without their newlines or the spaces dropped at a break.
    Lines expected;
};

// Marks can pull a character down with them. In the last row at width 120, the fifth and sixth
// characters of the second line would fill it exactly, but the question mark would then start the
// next line, so the sixth moves down too.
TEST(TextWrap, BreaksChineseAnywhereAndLatinAtSpacesOrPunctuation) {
    const WrapCase cases[] = {
        {__LINE__, "fits", "hello", 100, {"hello"}},
        {__LINE__, "empty text is one empty line", "", 100, {""}},
        {__LINE__, "at the space", "hello world", 60, {"hello", "world"}},
        {__LINE__, "runs of spaces vanish at the break", "ab   cd", 30, {"ab", "cd"}},
        {__LINE__, "Chinese between any two characters", "你好世界", 40, {"你好", "世界"}},
        {__LINE__, "a Latin word stays whole beside Chinese", "我爱C++编程", 60, {"我爱", "C++编", "程"}},
        {__LINE__, "a word wider than the line is cut", "abcdefghij", 40, {"abcd", "efgh", "ij"}},
        {__LINE__, "after a hyphen", "well-known", 60, {"well-", "known"}},
        {__LINE__, "no line starts with a closing mark", "你好，世界", 40, {"你", "好，", "世界"}},
        {__LINE__, "no line ends with an opening mark", "我说《论语》", 60, {"我说", "《论", "语》"}},
        {__LINE__, "newline always breaks", "ab\ncd", 100, {"ab", "cd"}},
        {__LINE__, "blank line kept", "ab\n\ncd", 100, {"ab", "", "cd"}},
        {__LINE__, "trailing newline gives an empty last line", "ab\n", 100, {"ab", ""}},
        {__LINE__, "CRLF is one break", "ab\r\ncd", 100, {"ab", "cd"}},
        {__LINE__, "a character wider than the line still shows", "你好", 5, {"你", "好"}},
        {__LINE__, "mixed sentence", "Round 2: 你最喜欢的颜色？", 120, {"Round 2: 你", "最喜欢的颜", "色？"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.reason);
        EXPECT_EQ(wrapText(c.text, c.width, measure), c.expected);
    }
}

// Whatever the width, every line fits (unless it is one character), is whole UTF-8, and the
// lines put together give back every non-space character in order.
TEST(TextWrap, LinesAreWholeCharactersThatFitAndLoseNothing) {
    const std::string texts[] = {"今天天气很好，我们去公园玩吧！Let's go to the park, OK?",
                                 "Ready? 准备好了吗……答案是：42-ish/maybe", "家庭（Family）问题：最难忘的一次旅行"};
    // Spaces may vanish at a break, so both sides are compared without them. Removing single bytes
    // is harmless here, as no byte of a longer UTF-8 character equals a space.
    auto strip = [](std::string_view s) {
        std::string out;
        for (char ch : s)
            if (ch != ' ') out += ch;
        return out;
    };
    for (auto& text : texts) {
        // The widths run 5, 20, 35 up to 290. At 5 no character fits, which forces the
        // one-character exception below; the widest ones leave few breaks.
        for (float width = 5; width <= 300; width += 15) {
            SCOPED_TRACE(text + " @" + std::to_string(width));
            std::string joined;
            for (auto& line : wrapText(text, width, measure)) {
                EXPECT_TRUE(utf8::valid(line)) << line;
                EXPECT_TRUE(measure(line) <= width || utf8::length(line) == 1) << line;
                joined += line;
            }
            // Comparing the joined text catches characters that were lost, repeated or moved.
            EXPECT_EQ(strip(joined), strip(text));
        }
    }
}

}  // namespace
}  // namespace qa::frontend
