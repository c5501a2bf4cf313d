/*
 * Measures, wraps and renders text, with a cache for line breaks and another for line textures.
 * Both wrap() and line() look up a key, fill the entry on a miss and stamp it with the current
 * frame. endFrame() advances that frame counter and now and then drops entries whose stamp is too
 * old. Rendering splits a text into font runs and joins their surfaces before the upload to a
 * texture.
 */
#include "frontend/draw/TextRenderer.h"


#include <algorithm>
#include <functional>

namespace qa::frontend {
namespace {

// Entries unused for this many frames (five seconds at 60 fps) are dropped.
constexpr std::uint64_t kKeepFrames = 300;

// One white line from runs of several faces, side by side on the primary face's baseline
// (lowered when a fallback face reaches higher); nullptr when there is nothing to draw.
SDL_Surface* renderRuns(const std::vector<FontRun>& runs, TTF_Font* primary) {
    constexpr SDL_Color white{255, 255, 255, 255};
    // A line wholly in the primary face needs no joining.
    if (runs.size() == 1 && runs[0].font == primary)
        return TTF_RenderUTF8_Blended(primary, runs[0].text.c_str(), white);
    struct Part {
        SDL_Surface* surface;
        int ascent;
    };
    std::vector<Part> parts;
    int width = 0, ascent = primary ? TTF_FontAscent(primary) : 0, below = 0;
    for (auto& run : runs) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), white);
        if (!s) continue;
        parts.push_back(Part{s, TTF_FontAscent(run.font)});
        width += s->w;
        // The line reaches from the highest ascent to the lowest bottom edge. With ascents of 20
        // and 24 and 6 pixels below each baseline it is 30 high, and the first run is pasted 4
        // pixels down so that the baselines meet.
        ascent = std::max(ascent, parts.back().ascent);
        below = std::max(below, s->h - parts.back().ascent);
    }
    if (parts.empty()) return nullptr;
    SDL_Surface* line = SDL_CreateRGBSurfaceWithFormat(0, width, ascent + below, 32, SDL_PIXELFORMAT_ARGB8888);
    if (line) SDL_FillRect(line, nullptr, 0);
    int x = 0;
    for (auto& part : parts) {
        SDL_Rect at{x, ascent - part.ascent, part.surface->w, part.surface->h};
        // Copies the pixels with their alpha; blending onto the transparent line would alter the
        // glyphs' soft edges.
        SDL_SetSurfaceBlendMode(part.surface, SDL_BLENDMODE_NONE);
        if (line) SDL_BlitSurface(part.surface, nullptr, line, &at);
        x += part.surface->w;
        // Each part is freed even when the joined surface could not be created.
        SDL_FreeSurface(part.surface);
    }
    return line;
}

}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

TextRenderer::~TextRenderer() {
    for (auto& [key, entry] : textures_)
        if (entry.line.texture) SDL_DestroyTexture(entry.line.texture);
}

// Adds the widths run by run, matching how renderRuns() sets the runs side by side.
float TextRenderer::measure(std::string_view text, int pixels, bool bold) {
    int total = 0;
    for (auto& run : fonts_.runs(text, pixels, bold)) {
        int w = 0, h = 0;
        TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h);
        total += w;
    }
    return static_cast<float>(total);
}

int TextRenderer::lineSkip(int pixels, bool bold) {
    auto* f = fonts_.primary(pixels, bold);
    // Without a font the requested size stands in, so callers still get a usable line distance.
    return f ? TTF_FontLineSkip(f) : pixels;
}

int TextRenderer::height(int pixels, bool bold) {
    auto* f = fonts_.primary(pixels, bold);
    return f ? TTF_FontHeight(f) : pixels;
}

const std::vector<std::string>& TextRenderer::wrap(const std::string& text, int pixels, bool bold, float maxWidth) {
    // The width is keyed in whole pixels, so 200.2 and 200.9 share one entry.
    Key key{text, pixels, bold, static_cast<int>(maxWidth)};
    auto it = wraps_.find(key);
    if (it == wraps_.end()) {
        auto measureHere = [&](std::string_view s) { return measure(s, pixels, bold); };
        it = wraps_.emplace(std::move(key), Wrapped{wrapText(text, maxWidth, measureHere), frame_}).first;
    }
    it->second.used = frame_;
    return it->second.lines;
}

RenderedLine TextRenderer::line(const std::string& text, int pixels, bool bold) {
    // A rendered line has no wrap width, so that part of the key is 0.
    Key key{text, pixels, bold, 0};
    auto it = textures_.find(key);
    if (it == textures_.end()) it = textures_.emplace(std::move(key), Texture{render(text, pixels, bold), frame_}).first;
    it->second.used = frame_;
    return it->second.line;
}

RenderedLine TextRenderer::render(const std::string& text, int pixels, bool bold) {
    SDL_Surface* surface = renderRuns(fonts_.runs(text, pixels, bold), fonts_.primary(pixels, bold));
    if (!surface) return {};
    // The size is read from the surface here because the surface is freed next.
    RenderedLine rendered{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (rendered.texture) SDL_SetTextureBlendMode(rendered.texture, SDL_BLENDMODE_BLEND);
    return rendered;
}

void TextRenderer::endFrame() {
    ++frame_;
    // The sweep runs on every 60th frame, so an entry goes between 301 and 360 frames after its
    // last use.
    if (frame_ % 60 != 0) return;
    // Drops the entries not used for kKeepFrames, freeing what each one holds.
    auto dropUnused = [this](auto& cache, auto release) {
        std::erase_if(cache, [&](const auto& entry) {
            if (frame_ - entry.second.used <= kKeepFrames) return false;
            // The texture has to be released before the entry is erased, as the entry holds a bare
            // pointer.
            release(entry.second);
            return true;
        });
    };
    dropUnused(textures_, [](const auto& e) { if (e.line.texture) SDL_DestroyTexture(e.line.texture); });
    dropUnused(wraps_, [](const auto&) {});
    fonts_.age(frame_, kKeepFrames);
}

}  // namespace qa::frontend
