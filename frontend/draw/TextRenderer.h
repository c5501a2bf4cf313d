#pragma once
// Text in pixels: measures, line breaks and the textures of rendered lines, drawn with the
// faces of a FontSet (a line that mixes faces is put together on one baseline). Lines are
// rendered white and tinted when drawn, so a colour change costs nothing; the colour emoji of
// a line lie on a layer of their own, drawn untinted over it. Faces, textures and
// line breaks are cached by size and text and dropped after a few seconds unused, which keeps
// a ticking countdown or a window being resized from piling them up. Main thread; owns its
// textures.

#include "frontend/draw/FontSet.h"
#include "frontend/model/TextKey.h"
#include "frontend/model/TextWrap.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qa::frontend {

struct RenderedLine {
    SDL_Texture* texture = nullptr;  // nullptr for an empty line
    SDL_Texture* colour = nullptr;   // the colour emoji, when the line has any
    int width = 0;
    int height = 0;
};

class TextRenderer {
public:
    explicit TextRenderer(SDL_Renderer* renderer);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool available() const { return fonts_.available(); }

    float measure(std::string_view text, int pixels, bool bold);
    int lineSkip(int pixels, bool bold);
    int height(int pixels, bool bold);
    const std::vector<std::string>& wrap(const std::string& text, int pixels, bool bold, float maxWidth);
    RenderedLine line(const std::string& text, int pixels, bool bold);

    // Called once per drawn frame: ages the caches.
    void endFrame();

private:
    using Key = TextKey;
    using KeyHash = TextKeyHash;
    using Wrapped = WrappedText;
    struct Texture {
        RenderedLine line;
        std::uint64_t used;
    };

    RenderedLine render(const std::string& text, int pixels, bool bold);

    SDL_Renderer* renderer_;
    FontSet fonts_;
    std::unordered_map<Key, Texture, KeyHash> textures_;
    std::unordered_map<Key, Wrapped, KeyHash> wraps_;
    std::uint64_t frame_ = 0;
};

}  // namespace qa::frontend
