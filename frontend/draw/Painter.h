#pragma once
// Shapes on an SDL renderer in output pixels: rounded rectangles with a one-pixel soft edge
// (filled, or with a texture mapped into the rounded shape), soft drop shadows, and round-capped
// lines. Everything is drawn as triangles through SDL_RenderGeometry, so it looks the same on
// the GPU and on the software renderer. Does not own the renderer.

#include "frontend/model/Geometry.h"

#include <SDL.h>

#include <vector>

namespace qa::frontend {

class Painter {
public:
    explicit Painter(SDL_Renderer* renderer) : renderer_(renderer) {}

    SDL_Renderer* renderer() const { return renderer_; }

    void fillRounded(const Box& box, float radius, SDL_Color color) { shape(box, radius, color, 1, nullptr); }
    // `texture` stretched over the box, cut to its rounded shape and tinted by `tint`.
    void textureRounded(SDL_Texture* texture, const Box& box, float radius, SDL_Color tint) {
        shape(box, radius, tint, 1, texture);
    }
    // A blurred copy of the shape, `softness` pixels wide at its edge.
    void shadow(const Box& box, float radius, float softness, SDL_Color color) {
        shape(box, radius, color, std::max(1.0f, softness), nullptr);
    }
    void line(Point from, Point to, float width, SDL_Color color);
    void text(SDL_Texture* texture, const Box& box, SDL_Color color);

    // Clips what follows to `box` (whole pixels); an unbounded box clears the clip.
    void clip(const Box& box);

private:
    // A convex outline as circular arcs around centres, clockwise on screen.
    struct Arc {
        Point centre;
        float from, to;  // radians
    };
    void shape(const Box& box, float radius, SDL_Color color, float feather, SDL_Texture* texture);
    static void arcs(const Box& box, float radius, Arc out[4]);
    void outline(std::vector<SDL_FPoint>& points, const Arc* arcs, int count, float radius, int perArc);
    // Fills the inner outline solid and fades to transparent at the outer one.
    void emit(Point centre, SDL_Color color, SDL_Texture* texture, const Box& uvBox);

    SDL_Renderer* renderer_;
    std::vector<SDL_FPoint> inner_;
    std::vector<SDL_FPoint> outer_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace qa::frontend
