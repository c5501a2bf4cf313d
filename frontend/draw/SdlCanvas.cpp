/*
 * Carries out the canvas operations on an SDL renderer by passing shapes to a painter, text to a
 * text renderer and pictures to a texture cache, all built on the same renderer. endFrame() passes
 * the frame's end to both caches, which count frames to decide when to drop unused textures.
 */
#include "frontend/draw/SdlCanvas.h"

namespace qa::frontend {
namespace {

SDL_Color sdl(Color c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer) : painter_(renderer), text_(renderer), pictures_(renderer) {}

void SdlCanvas::clear(Color color) {
    auto* renderer = painter_.renderer();
    // Renderer state that fillRect() relies on for translucent colours, such as a text selection.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Lifts a clip left over from earlier drawing, so the frame starts unclipped.
    painter_.clip(Box::unbounded());
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, 255);
    SDL_RenderClear(renderer);
}

void SdlCanvas::fillRect(const Box& box, Color color) {
    auto* renderer = painter_.renderer();
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_FRect area{box.x, box.y, box.w, box.h};
    SDL_RenderFillRectF(renderer, &area);
}

void SdlCanvas::fillRounded(const Box& box, float radius, Color color) {
    painter_.fillRounded(box, radius, sdl(color));
}

bool SdlCanvas::pictureRounded(const PictureRef& picture, const Box& box, float radius, Color tint) {
    auto made = pictures_.texture(picture);
    // Tells the caller to draw something else in the picture's place.
    if (!made.texture) return false;
    painter_.textureRounded(made.texture, made.opaque, box, radius, sdl(tint));
    return true;
}

void SdlCanvas::shadow(const Box& box, float radius, float softness, Color color, bool hollow) {
    painter_.shadow(box, radius, softness, sdl(color), hollow);
}

void SdlCanvas::line(Point from, Point to, float width, Color color) { painter_.line(from, to, width, sdl(color)); }

// Measures by rendering the line into the cache, so a text() call with the same arguments reuses
// that texture.
float SdlCanvas::lineWidth(const std::string& line, int pixels, bool bold) {
    return static_cast<float>(text_.line(line, pixels, bold).width);
}

void SdlCanvas::text(const std::string& line, int pixels, bool bold, Point at, Color color) {
    auto rendered = text_.line(line, pixels, bold);
    if (!rendered.texture) return;
    Box box{at.x, at.y, static_cast<float>(rendered.width), static_cast<float>(rendered.height)};
    painter_.text(rendered.texture, box, sdl(color));
    // White leaves the colours of this layer as they are; the text's alpha is still applied, so
    // emoji fade along with the letters.
    if (rendered.colour) painter_.text(rendered.colour, box, SDL_Color{255, 255, 255, color.a});
}

void SdlCanvas::endFrame() {
    text_.endFrame();
    pictures_.endFrame();
}

}  // namespace qa::frontend
