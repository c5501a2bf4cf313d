#pragma once
// The faces text is drawn with. The CJK font fontconfig gives for Simplified Chinese (regular
// and bold) draws every character it has. An emoji (a character the CJK font lacks, or one
// asked for in emoji style with U+FE0F) is drawn whole, sequence and all, by the colour emoji
// font fontconfig finds for it; such a font holds one size of pictures, scaled to the text.
// Any other character the CJK font lacks (a rare symbol) is drawn with the scalable outline
// font fontconfig finds for it, so it shows as itself and not as an empty box. Faces are
// opened per pixel size and closed after a while unused. Main thread; owns its faces.

#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qa::frontend {

struct FontFile {
    std::filesystem::path path;
    int index = 0;  // the face inside a collection (.ttc)
    auto operator<=>(const FontFile&) const = default;
};

// The font fontconfig gives for Simplified Chinese, or nothing when no font is installed.
std::optional<FontFile> findCjkFont(bool bold);
// A scalable, single-colour font that has `c`, or nothing when no installed font has it.
std::optional<FontFile> findFontWith(char32_t c);
// A colour font that has `c`, or nothing.
std::optional<FontFile> findColourFontWith(char32_t c);

// A stretch of text drawn with one face. A colour run is drawn in its own colours at `scale`
// times the face's size; any other run is a shape that takes the text's colour.
struct FontRun {
    TTF_Font* font = nullptr;
    std::string text;
    bool colour = false;
    float scale = 1;
};

class FontSet {
public:
    FontSet();
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    bool available() const { return regular_.has_value(); }

    // The CJK face, whose metrics lay out every line; nullptr when it cannot be opened.
    TTF_Font* primary(int pixels, bool bold);
    // `text` cut where the face drawing it changes: a single run for text the CJK face covers.
    std::vector<FontRun> runs(std::string_view text, int pixels, bool bold);

    // Starts frame `frame` and closes the faces unused for more than `keepFrames`.
    void age(std::uint64_t frame, std::uint64_t keepFrames);

private:
    TTF_Font* open(const FontFile& file, int pixels);
    TTF_Font* faceFor(char32_t c, TTF_Font* primary, int pixels);
    TTF_Font* colourFaceFor(std::string_view cluster, TTF_Font* primary);
    const std::optional<FontFile>& fallbackFor(char32_t c);

    std::optional<FontFile> regular_;
    std::optional<FontFile> bold_;
    std::unordered_map<char32_t, std::optional<FontFile>> fallbacks_;
    std::unordered_map<char32_t, std::optional<FontFile>> colourFallbacks_;
    struct Face {
        TTF_Font* font = nullptr;
        std::uint64_t used = 0;
    };
    std::map<std::pair<FontFile, int>, Face> faces_;
    std::uint64_t now_ = 0;
};

}  // namespace qa::frontend
