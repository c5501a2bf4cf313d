/*
 * Measures, wraps and renders text with the runs a font set splits it into. line() and wrap() look
 * in their caches first and stamp the entry with the current frame; a miss goes to render() or
 * wrapText(). render() builds surfaces with renderRuns() and uploads them as textures. endFrame()
 * advances the frame counter and at intervals drops entries whose stamp is too old, so it has to
 * be called for the caches to shrink.
 */
#include "frontend/draw/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace qa::frontend {
namespace {

// Entries unused for this many frames (five seconds at 60 fps) are dropped.
constexpr std::uint64_t kKeepFrames = 300;

struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, FreeSurface>;

// A run rendered at its size: a shape in white, or a colour run's pictures scaled to the text.
struct Part {
    Surface surface;
    int ascent;
    bool colour;
};

// A colour run is rendered at its face's own size and then stretched by the run's scale. Its
// ascent is scaled by the same factor, which keeps it on the common baseline. A null surface
// reports failure, and the caller leaves that run out.
Part renderRun(const FontRun& run) {
    constexpr SDL_Color white{255, 255, 255, 255};
    Surface drawn(TTF_RenderUTF8_Blended(run.font, run.text.c_str(), white));
    int ascent = TTF_FontAscent(run.font);
    if (!drawn || !run.colour) return Part{std::move(drawn), ascent, false};
    // A strong reduction could round to 0, which is no usable surface size.
    int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(drawn->w) * run.scale)));
    int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(drawn->h) * run.scale)));
    Surface scaled(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, drawn->format->format));
    if (!scaled || SDL_SoftStretchLinear(drawn.get(), nullptr, scaled.get(), nullptr) != 0)
        return Part{nullptr, 0, true};
    return Part{std::move(scaled), static_cast<int>(std::lround(static_cast<float>(ascent) * run.scale)), true};
}

Surface blank(int w, int h) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    // Fully transparent, so the gaps above and below parts of differing height do not show.
    if (s) SDL_FillRect(s.get(), nullptr, 0);
    return s;
}

// One line from runs of several faces, side by side on the primary face's baseline (lowered
// when another face reaches higher): the shapes in white, to be tinted, and the colour
// pictures on a layer of their own, drawn as they are.
std::pair<Surface, Surface> renderRuns(const std::vector<FontRun>& runs, TTF_Font* primary) {
    constexpr SDL_Color white{255, 255, 255, 255};
    // The common case: a single run in the primary face needs no composing.
    if (runs.size() == 1 && runs[0].font == primary)
        return {Surface(TTF_RenderUTF8_Blended(primary, runs[0].text.c_str(), white)), nullptr};
    std::vector<Part> parts;
    int width = 0, ascent = primary ? TTF_FontAscent(primary) : 0, below = 0;
    bool anyColour = false;
    for (auto& run : runs) {
        auto part = renderRun(run);
        if (!part.surface) continue;
        width += part.surface->w;
        ascent = std::max(ascent, part.ascent);
        below = std::max(below, part.surface->h - part.ascent);
        anyColour = anyColour || part.colour;
        parts.push_back(std::move(part));
    }
    if (parts.empty()) return {};
    auto shapes = blank(width, ascent + below);
    auto pictures = anyColour ? blank(width, ascent + below) : nullptr;
    int x = 0;
    for (auto& part : parts) {
        SDL_Rect at{x, ascent - part.ascent, part.surface->w, part.surface->h};
        // Copies colour and alpha unchanged. Blending onto the transparent layer would mix the
        // soft glyph edges with black and darken them.
        SDL_SetSurfaceBlendMode(part.surface.get(), SDL_BLENDMODE_NONE);
        // Both layers have the same size and x keeps advancing for either kind of part, so the two
        // textures line up when drawn over each other.
        if (auto* layer = part.colour ? pictures.get() : shapes.get())
            SDL_BlitSurface(part.surface.get(), nullptr, layer, &at);
        x += part.surface->w;
    }
    return {std::move(shapes), std::move(pictures)};
}

void destroy(const RenderedLine& line) {
    if (line.texture) SDL_DestroyTexture(line.texture);
    if (line.colour) SDL_DestroyTexture(line.colour);
}

}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

TextRenderer::~TextRenderer() {
    for (auto& [key, entry] : textures_) destroy(entry.line);
}

float TextRenderer::measure(std::string_view text, int pixels, bool bold) {
    // Scales and rounds a colour run just as renderRun() does, so measured widths follow the
    // widths that get rendered.
    int total = 0;
    for (auto& run : fonts_.runs(text, pixels, bold)) {
        int w = 0, h = 0;
        TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h);
        total += run.colour ? std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * run.scale))) : w;
    }
    return static_cast<float>(total);
}

int TextRenderer::lineSkip(int pixels, bool bold) {
    auto* f = fonts_.primary(pixels, bold);
    // With no face to ask, the pixel size serves as the line distance, and likewise as the height
    // below, so layout still gets a usable number.
    return f ? TTF_FontLineSkip(f) : pixels;
}

int TextRenderer::height(int pixels, bool bold) {
    auto* f = fonts_.primary(pixels, bold);
    return f ? TTF_FontHeight(f) : pixels;
}

const std::vector<std::string>& TextRenderer::wrap(const std::string& text, int pixels, bool bold, float maxWidth) {
    // The width is cut to whole pixels: 240.3 and 240.9 share the line breaks of whichever was
    // asked for first.
    Key key{text, pixels, bold, static_cast<int>(maxWidth)};
    auto it = wraps_.find(key);
    if (it == wraps_.end()) {
        auto measureHere = [&](std::string_view s) { return measure(s, pixels, bold); };
        it = wraps_.emplace(std::move(key), Wrapped{wrapText(text, maxWidth, measureHere), frame_}).first;
    }
    it->second.used = frame_;
    // The reference stays good while other lines are added, as the map does not move its elements,
    // but endFrame() may drop the entry.
    return it->second.lines;
}

RenderedLine TextRenderer::line(const std::string& text, int pixels, bool bold) {
    // Textures do not depend on a wrap width, so that part of the key is fixed at 0.
    Key key{text, pixels, bold, 0};
    auto it = textures_.find(key);
    if (it == textures_.end())
        it = textures_.emplace(std::move(key), Texture{render(text, pixels, bold), frame_}).first;
    // Stamped on hits as well, or a line shown continuously would be dropped as unused.
    it->second.used = frame_;
    return it->second.line;
}

RenderedLine TextRenderer::render(const std::string& text, int pixels, bool bold) {
    auto [shapes, pictures] = renderRuns(fonts_.runs(text, pixels, bold), fonts_.primary(pixels, bold));
    // Nothing could be rendered. The empty result is cached by line() like any other. A line of
    // emoji alone does not end here, since its shapes layer exists but is blank.
    if (!shapes) return {};
    auto texture = [this](SDL_Surface* s) {
        SDL_Texture* t = s ? SDL_CreateTextureFromSurface(renderer_, s) : nullptr;
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        return t;
    };
    // Both textures share the size of the shapes surface; a missing picture layer gives a null
    // colour texture.
    return RenderedLine{texture(shapes.get()), texture(pictures.get()), shapes->w, shapes->h};
}

void TextRenderer::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    // Drops the entries not used for kKeepFrames, freeing what each one holds.
    auto dropUnused = [this](auto& cache, auto release) {
        std::erase_if(cache, [&](const auto& entry) {
            // The sweep runs on multiples of 60, so an entry goes 301 to 360 frames after its last
            // use.
            if (frame_ - entry.second.used <= kKeepFrames) return false;
            release(entry.second);
            return true;
        });
    };
    dropUnused(textures_, [](const auto& e) { destroy(e.line); });
    dropUnused(wraps_, [](const auto&) {});
    fonts_.age(frame_, kKeepFrames);
}

}  // namespace qa::frontend
