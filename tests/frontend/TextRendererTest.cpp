// Lines drawn with the installed fonts on a software renderer, read back as pixels: characters
// the CJK font lacks (emoji in names and answers) are drawn by another face on the same line,
// and invisible joiners leave no trace.
#include "frontend/draw/TextRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace qa::frontend::test {
namespace {

class TextRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }

    void SetUp() override {
        target_.reset(SDL_CreateRGBSurfaceWithFormat(0, 400, 80, 32, SDL_PIXELFORMAT_ARGB8888));
        ASSERT_TRUE(target_);
        renderer_.reset(SDL_CreateSoftwareRenderer(target_.get()));
        ASSERT_TRUE(renderer_) << SDL_GetError();
        text_ = std::make_unique<TextRenderer>(renderer_.get());
        ASSERT_TRUE(text_->available()) << "the install script brings the fonts";
    }
    void TearDown() override { text_.reset(); }

    // The line's pixels as drawn from the left edge of a cleared target.
    std::vector<std::uint32_t> drawn(const std::string& line) {
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 0);
        SDL_RenderClear(renderer_.get());
        auto rendered = text_->line(line, kPixels, false);
        EXPECT_TRUE(rendered.texture) << line;
        SDL_Rect at{0, 0, rendered.width, rendered.height};
        SDL_RenderCopy(renderer_.get(), rendered.texture, nullptr, &at);
        if (rendered.colour) SDL_RenderCopy(renderer_.get(), rendered.colour, nullptr, &at);
        auto* first = static_cast<const std::uint32_t*>(target_->pixels);
        return {first, first + target_->w * target_->h};
    }
    float width(const std::string& line) { return text_->measure(line, kPixels, false); }

    static constexpr int kPixels = 32;
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> target_{nullptr, SDL_FreeSurface};
    std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer_{nullptr, SDL_DestroyRenderer};
    std::unique_ptr<TextRenderer> text_;
};

TEST_F(TextRendererTest, CharactersTheCjkFontLacksAreDrawnAsThemselves) {
    // Drawn as the CJK font's missing-glyph box, any two of these would look the same.
    const char* emoji[] = {"😀", "🎉", "🐱", "❤"};
    std::vector<std::vector<std::uint32_t>> seen;
    for (const char* e : emoji) {
        auto pixels = drawn(e);
        for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NE(pixels, seen[i]) << e << " drawn like " << emoji[i];
        seen.push_back(std::move(pixels));
    }
}

TEST_F(TextRendererTest, AMixedLineKeepsItsPartsSideBySide) {
    const std::string mixed = "阿明😀的派对🎉";
    auto line = text_->line(mixed, kPixels, false);
    EXPECT_EQ(static_cast<float>(line.width), width(mixed));
    EXPECT_FLOAT_EQ(width(mixed), width("阿明") + width("😀") + width("的派对") + width("🎉"));
    EXPECT_GE(line.height, text_->height(kPixels, false)) << "the CJK line height is kept";
    EXPECT_NE(drawn(mixed), drawn("阿明的派对"));
}

// How many drawn pixels have a clear hue (not white, grey or black).
std::size_t coloured(const std::vector<std::uint32_t>& pixels) {
    std::size_t n = 0;
    for (auto p : pixels) {
        int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        if ((p >> 24) > 128 && std::max({r, g, b}) - std::min({r, g, b}) > 60) ++n;
    }
    return n;
}

TEST_F(TextRendererTest, EmojiAreDrawnInTheirColoursAtTheTextsSize) {
    EXPECT_GT(coloured(drawn("🎉")), 50u) << "a party popper in colour, not a white shape to be tinted";
    EXPECT_EQ(coloured(drawn("阿明")), 0u);
    auto line = text_->line("阿明🎉", kPixels, false);
    EXPECT_TRUE(line.colour);
    EXPECT_LE(line.height, text_->height(kPixels, false) + 2) << "the emoji fits the line";
    float emoji = width("🎉");
    EXPECT_GT(emoji, kPixels * 0.8f);
    EXPECT_LT(emoji, kPixels * 1.6f);
    EXPECT_FLOAT_EQ(width("👨\u200D👩\u200D👧"), emoji) << "a family sequence is one picture";
    EXPECT_GT(coloured(drawn("❤\uFE0F")), 50u) << "emoji style asked for by its selector";
    const std::string england = "🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F";
    EXPECT_FLOAT_EQ(width(england), emoji) << "a flag spelled in tags is one picture";
    EXPECT_NE(drawn(england), drawn("🏴"));
}

TEST_F(TextRendererTest, InvisibleJoinersAndSelectorsDrawNothing) {
    struct Case {
        const char* with;
        const char* without;
    } cases[] = {
        {"👍\uFE0F", "👍"},                  // emoji presentation selector
        {"🎉\u200D🐱", "🎉🐱"},                // a zero-width joiner that joins nothing the font knows
        {"你\u200B好", "你好"},            // zero-width space
        {"你\U000E0067\U000E0062", "你"},  // tag characters outside a flag
    };
    for (auto& c : cases) {
        EXPECT_FLOAT_EQ(width(c.with), width(c.without)) << c.without;
        EXPECT_EQ(drawn(c.with), drawn(c.without)) << c.without;
    }
}

}  // namespace
}  // namespace qa::frontend::test
