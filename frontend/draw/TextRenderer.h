#pragma once
// Text in pixels: the CJK font found through fontconfig (Noto Sans CJK SC for zh-cn, regular
// and bold), opened once per pixel size, and the textures of rendered lines. Lines are
// rendered white and tinted when drawn, so a colour change costs nothing. Fonts, textures and
// line breaks are cached by size and text and dropped after a few seconds unused, which keeps
// a ticking countdown or a window being resized from piling them up. Main thread; owns its
// fonts and textures.

#include "frontend/model/TextWrap.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qa::frontend {

struct FontFile {
    std::filesystem::path path;
    int index = 0;  // the face inside a collection (.ttc)
};

// The font fontconfig gives for Simplified Chinese, or nothing when no font is installed.
std::optional<FontFile> findCjkFont(bool bold);

struct RenderedLine {
    SDL_Texture* texture = nullptr;  // nullptr for an empty line
    int width = 0;
    int height = 0;
};

class TextRenderer {
public:
    explicit TextRenderer(SDL_Renderer* renderer);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool available() const { return regular_.has_value(); }

    float measure(std::string_view text, int pixels, bool bold);
    int lineSkip(int pixels, bool bold);
    int height(int pixels, bool bold);
    const std::vector<std::string>& wrap(const std::string& text, int pixels, bool bold, float maxWidth);
    RenderedLine line(const std::string& text, int pixels, bool bold);

    // Called once per drawn frame: ages the caches.
    void endFrame();

private:
    struct Key {
        std::string text;
        int pixels;
        bool bold;
        int width;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Texture {
        RenderedLine line;
        std::uint64_t used;
    };
    struct Wrapped {
        std::vector<std::string> lines;
        std::uint64_t used;
    };

    TTF_Font* font(int pixels, bool bold);

    SDL_Renderer* renderer_;
    std::optional<FontFile> regular_;
    std::optional<FontFile> bold_;
    struct Font {
        TTF_Font* font = nullptr;
        std::uint64_t used = 0;
    };
    std::map<std::pair<int, bool>, Font> fonts_;
    std::unordered_map<Key, Texture, KeyHash> textures_;
    std::unordered_map<Key, Wrapped, KeyHash> wraps_;
    std::uint64_t frame_ = 0;
};

}  // namespace qa::frontend
