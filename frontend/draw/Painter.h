#pragma once
// Shapes on an SDL renderer in output pixels: rounded rectangles with soft-edged corners
// (filled, or with a texture mapped into the rounded shape), soft drop shadows, and round-capped
// lines. Curves are triangles through SDL_RenderGeometry, so they look the same on the GPU and
// on the software renderer; large flat areas go through the renderers' rectangle and copy paths,
// which are many times faster in software. Does not own the renderer.

#include "frontend/model/Geometry.h"

#include <SDL.h>

#include <vector>

namespace qa::frontend {

class Painter {
public:
    explicit Painter(SDL_Renderer* renderer);

    SDL_Renderer* renderer() const { return renderer_; }

    // The box is snapped to whole pixels, so its straight edges need no soft edge.
    void fillRounded(const Box& box, float radius, SDL_Color color);
    // `texture` stretched over the box, cut to its rounded shape and tinted by `tint`; an
    // `opaque` texture is copied without blending where nothing of it is transparent.
    void textureRounded(SDL_Texture* texture, bool opaque, const Box& box, float radius, SDL_Color tint);
    // A blurred copy of the shape, `softness` pixels wide at its edge; `hollow` leaves out the
    // middle, for a shadow under an opaque panel that hides it anyway.
    void shadow(const Box& box, float radius, float softness, SDL_Color color, bool hollow) {
        shape(box, radius, color, std::max(1.0f, softness), nullptr, hollow);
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
    void shape(const Box& box, float radius, SDL_Color color, float feather, SDL_Texture* texture, bool hollow);
    static void arcs(const Box& box, float radius, Arc out[4]);
    void outline(std::vector<SDL_FPoint>& points, const Arc* arcs, int count, float radius, int perArc);
    // Fills the inner outline solid (unless `hollow`) and fades to transparent at the outer one.
    void emit(Point centre, SDL_Color color, SDL_Texture* texture, const Box& uvBox, bool hollow = false);

    void geometry(SDL_Texture* texture);

    SDL_Renderer* renderer_;
    float sampleShift_;
    std::vector<SDL_FPoint> inner_;
    std::vector<SDL_FPoint> outer_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace qa::frontend
