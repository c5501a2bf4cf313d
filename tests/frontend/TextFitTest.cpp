/*
 * Checks how text is made to fit a box: shrunk first and then cut, or reduced to its last lines in
 * a multi-line field, and how a field with a limit shares its box with a character count. A
 * made-up monospaced font replaces real ones, so the expected sizes and line counts can be worked
 * out by hand.
 */
#include "frontend/model/TextFit.h"

#include "platform/core/Utf8.h"
#include "tests/frontend/SceneFixture.h"

#include <gtest/gtest.h>

namespace qa::frontend::test {
namespace {

// Every character as wide as the size, lines 1.5 sizes apart and 1.25 sizes high.
const TextMeasures kMonospace{
    [](std::string_view text, int pixels, bool) { return static_cast<float>(utf8::length(text) * pixels); },
    [](int pixels, bool) { return pixels * 3 / 2; }, [](int pixels, bool) { return pixels * 5 / 4; }};

// The count is in characters, not bytes: each one takes three bytes in UTF-8.
std::string times(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "字";
    return s;
}

// Twelve characters in 100x60 show the search. Sizes 20 to 17 hold five per line and need three
// lines, which is too tall; 16 holds six (96 wide), so two lines are enough.
TEST(TextFit, ShrinksToTheLargestSizeThatFitsBeforeItCuts) {
    struct Case {
        int line;
        const char* reason;
        std::size_t characters;
        float width, height;
        // 0 means no limit. A limit that is exceeded cuts the text at its full size: eight
        // characters would fit one line at size 12, yet the size stays 20.
        int maxLines;
        int pixels;         // expected size
        std::size_t lines;  // expected line count
        bool cut;
    } cases[] = {
        {__LINE__, "fits as it is", 4, 100, 30, 0, 20, 1, false},
        {__LINE__, "two lines at its size", 8, 100, 60, 0, 20, 2, false},
        {__LINE__, "too tall: smaller, still whole", 12, 100, 60, 0, 16, 2, false},
        {__LINE__, "a one-line name keeps its size and is cut", 8, 100, 60, 1, 20, 1, true},
        {__LINE__, "a one-line name that fits stays whole", 5, 100, 60, 1, 20, 1, false},
        {__LINE__, "a long text in a small box keeps the lines that fit", 100, 100, 40, 0, 10, 2, true},
        {__LINE__, "a line limit cuts although the box is tall", 60, 100, 400, 2, 20, 2, true},
    };
    // The table also fixes a lower bound for shrinking: 100 characters in 100x40 would fit whole
    // at size 5, but the size stops at 10 and two lines are kept.
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.reason);
        auto fitted = fitText(times(c.characters), c.width, c.height, 20, false, c.maxLines, kMonospace);
        EXPECT_EQ(fitted.pixels, c.pixels);
        EXPECT_EQ(fitted.lines.size(), c.lines);
        EXPECT_EQ(fitted.cut, c.cut);
        EXPECT_EQ(fitted.shrunk, c.pixels < 20);
        EXPECT_LE(fitted.width, c.width);
        EXPECT_LE(fitted.height, c.height + 0.5f) << "never drawn taller than its box, unless one line already is";
        if (c.cut) {
            EXPECT_TRUE(fitted.lines.back().ends_with("…")) << fitted.lines.back();
        }
    }
}

TEST(TextFit, AFullMultiLineFieldKeepsItsLastLines) {
    // At size 10 a line holds ten characters, so these 31 make four lines. The box has room for
    // two, and the first two are dropped because typing goes on at the end.
    auto fitted = lastLines(times(30) + "末", 100, 40, 10, false, kMonospace);
    ASSERT_EQ(fitted.lines.size(), 2u);
    EXPECT_EQ(fitted.lines.back(), "末");
    EXPECT_TRUE(fitted.cut);
}

TEST(TextFit, AMultiLineFieldWithALimitCountsWhatIsLeftBelowItsText) {
    SceneFixture f(R"({"name": "Root", "children": [
        {"name": "Story", "rect": [0, 0, 400, 200], "input": {"multiline": true, "limit": 200}},
        {"name": "Name", "rect": [0, 300, 400, 60], "input": {"limit": 12}},
        {"name": "Free", "rect": [0, 400, 400, 200], "input": {"multiline": true}}]})");
    auto& story = f.at("Root/Story");
    story.input->setTyped(times(163));
    EXPECT_EQ(remainingText(story), "还可输入 37 字");
    story.input->setTyped(times(250));
    // Text beyond the limit reads as 0 left, not as a negative number.
    EXPECT_EQ(remainingText(story), "还可输入 0 字");
    EXPECT_EQ(remainingText(f.at("Root/Name")), "") << "one-line fields show no count";
    EXPECT_EQ(remainingText(f.at("Root/Free")), "") << "nor fields without a limit";

    Box box{0, 0, 400, 200};
    // Both areas are computed from the same box, so they must agree on where the text ends and the
    // count begins.
    auto text = textArea(story, box, 1), counter = counterArea(story, box, 1);
    EXPECT_LE(text.bottom(), counter.y) << "the count sits under the text, never on it";
    EXPECT_LE(counter.bottom(), box.bottom());
    EXPECT_TRUE(counterArea(f.at("Root/Name"), box, 1).empty());
}

}  // namespace
}  // namespace qa::frontend::test
