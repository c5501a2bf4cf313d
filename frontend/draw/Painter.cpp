/*
 * Turns shapes into flat rectangles and triangle meshes for SDL. Curved shapes use two outlines,
 * inner_ in full colour and outer_ at zero alpha, with equal point counts so that points pair by
 * index; the triangles between them form the soft edge. shape() and line() fill both outlines and
 * pass them to emit(), fillRounded() builds its corner meshes itself, and both routes end in
 * geometry(). The outline, vertex and index vectors are scratch shared by these methods, so each
 * shape must refill them before it is drawn.
 */
#include "frontend/draw/Painter.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace qa::frontend {
namespace {

// The software renderer fills the pixels whose corner, not centre, lies in a triangle, so its
// triangles land half a pixel up and left of the rectangles around them.
float sampleShiftOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && info.flags & SDL_RENDERER_SOFTWARE ? 0.5f : 0.0f;
}

constexpr float kPi = std::numbers::pi_v<float>;

// More points for larger arcs, within limits: radius 1 gives 3, radius 9 gives 5, and 42 or more
// gives 16.
int pointsPerArc(float radius) { return radius < 0.5f ? 1 : std::clamp(static_cast<int>(radius / 3) + 2, 3, 16); }

// A negative `by` shrinks the box. A side that would turn negative collapses to zero at the box's
// centre: width 4 with `by` -3 would be -2, and becomes 0 at the middle.
Box grown(const Box& box, float by) {
    Box b{box.x - by, box.y - by, box.w + 2 * by, box.h + 2 * by};
    if (b.w < 0) b = Box{box.x + box.w / 2, b.y, 0, b.h};
    if (b.h < 0) b = Box{b.x, box.y + box.h / 2, b.w, 0};
    return b;
}

// Position within a span as 0 to 1, clamped; a span without size gives 0 instead of dividing by
// it.
float unit(float value, float from, float size) { return size > 0 ? std::clamp((value - from) / size, 0.0f, 1.0f) : 0; }

}  // namespace

// Angles grow clockwise because y points down, and the corners run top left, top right, bottom
// right, bottom left. Each arc ends facing the way the next begins, so joining them gives the
// straight sides.
void Painter::arcs(const Box& b, float r, Arc out[4]) {
    out[0] = Arc{{b.x + r, b.y + r}, kPi, 1.5f * kPi};
    out[1] = Arc{{b.right() - r, b.y + r}, 1.5f * kPi, 2 * kPi};
    out[2] = Arc{{b.right() - r, b.bottom() - r}, 0, 0.5f * kPi};
    out[3] = Arc{{b.x + r, b.bottom() - r}, 0.5f * kPi, kPi};
}

void Painter::outline(std::vector<SDL_FPoint>& points, const Arc* list, int count, float radius, int perArc) {
    points.clear();
    for (int a = 0; a < count; ++a) {
        auto& arc = list[a];
        for (int i = 0; i < perArc; ++i) {
            // A single point sits at the middle of the arc, which also avoids dividing by zero.
            float t = perArc == 1 ? 0.5f : static_cast<float>(i) / static_cast<float>(perArc - 1);
            float angle = arc.from + (arc.to - arc.from) * t;
            points.push_back({arc.centre.x + radius * std::cos(angle), arc.centre.y + radius * std::sin(angle)});
        }
    }
}

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer), sampleShift_(sampleShiftOf(renderer)) {}

void Painter::fillRounded(const Box& box, float radius, SDL_Color color) {
    // Edges are rounded, not the size, so boxes that share an edge meet on the same pixel. With x
    // 10.4 and width 5.2 the box runs from 10 to 16.
    float left = std::round(box.x), top = std::round(box.y);
    Box b{left, top, std::round(box.right()) - left, std::round(box.bottom()) - top};
    if (b.empty() || color.a == 0) return;
    // Floored so that the strips below stay on whole pixels: a box 5 wide allows at most 2.5,
    // which becomes 2.
    float r = std::floor(std::clamp(std::round(radius), 0.0f, std::min(b.w, b.h) / 2));
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    // The strips do not overlap, so a translucent colour is not blended twice. With r 0 the first
    // one is the whole box. Both these and the untextured corners use the renderer's draw blend
    // mode, which must be set to blend for alpha to count.
    SDL_FRect middle[3] = {
        {b.x + r, b.y, b.w - 2 * r, b.h}, {b.x, b.y + r, r, b.h - 2 * r}, {b.right() - r, b.y + r, r, b.h - 2 * r}};
    SDL_RenderFillRectsF(renderer_, middle, r > 0 ? 3 : 1);
    if (r <= 0) return;
    // Each corner: a quarter disc with a one-pixel soft rim centred on its edge, as the
    // straight edges fall on pixel boundaries.
    Arc corners[4];
    arcs(b, r, corners);
    int perArc = pointsPerArc(r + 1);
    for (auto& corner : corners) {
        outline(inner_, &corner, 1, r - 0.5f, perArc);
        outline(outer_, &corner, 1, r + 0.5f, perArc);
        vertices_.clear();
        indices_.clear();
        SDL_Color clear{color.r, color.g, color.b, 0};
        vertices_.push_back(SDL_Vertex{{corner.centre.x, corner.centre.y}, color, {0, 0}});
        for (auto& p : inner_) vertices_.push_back(SDL_Vertex{p, color, {0, 0}});
        for (auto& p : outer_) vertices_.push_back(SDL_Vertex{p, clear, {0, 0}});
        for (int i = 0; i + 1 < perArc; ++i) {
            // Vertex 0 is the centre, then come the inner points, then the outer. With perArc 5
            // the inner ones are 1 to 5 and the outer 6 to 10; each step adds one triangle of the
            // disc and two of the rim.
            int a = 1 + i, o = 1 + perArc + i;
            indices_.insert(indices_.end(), {0, a, a + 1, a, o, o + 1, a, o + 1, a + 1});
        }
        geometry(nullptr);
    }
}

void Painter::textureRounded(SDL_Texture* texture, bool opaque, const Box& box, float radius, SDL_Color tint) {
    if (radius >= 0.5f) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return shape(box, radius, tint, 1, texture, false);
    }
    // The blend mode stays on the texture between calls, so both branches set it. Skipping the
    // blend is right only if neither the texture nor the tint lets anything through.
    SDL_SetTextureBlendMode(texture, opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    text(texture, box, tint);
}

void Painter::shape(const Box& box, float radius, SDL_Color color, float feather, SDL_Texture* texture, bool hollow) {
    if (box.empty() || color.a == 0) return;
    float r = std::clamp(radius, 0.0f, std::min(box.w, box.h) / 2);
    int perArc = pointsPerArc(r + feather / 2);
    Arc corners[4];
    // The fade straddles the box's edge, half inside and half outside. For a 100x40 box with
    // radius 10 and feather 8, the inner outline is 92x32 with radius 6 and the outer 108x48 with
    // radius 14, each with 24 points.
    auto in = grown(box, -feather / 2);
    float innerRadius = std::max(0.0f, std::min(r - feather / 2, std::min(in.w, in.h) / 2));
    arcs(in, innerRadius, corners);
    outline(inner_, corners, 4, innerRadius, perArc);
    auto out = grown(box, feather / 2);
    arcs(out, r + feather / 2, corners);
    outline(outer_, corners, 4, r + feather / 2, perArc);
    emit(Point{box.x + box.w / 2, box.y + box.h / 2}, color, texture, box, hollow);
}

void Painter::line(Point from, Point to, float width, SDL_Color color) {
    float angle = std::atan2(to.y - from.y, to.x - from.x);
    // Two half circles, one around each end; the ring that emit() closes supplies the long sides.
    // When both ends coincide, atan2 gives 0 and the result is a round dot.
    Arc ends[2] = {Arc{to, angle - kPi / 2, angle + kPi / 2}, Arc{from, angle + kPi / 2, angle + 1.5f * kPi}};
    // Keeps the inner radius from going negative: a width of 1 or less gives an inner radius of 0
    // and an outer of 1.
    float half = std::max(0.5f, width / 2);
    int perArc = pointsPerArc(half) + 2;
    outline(inner_, ends, 2, half - 0.5f, perArc);
    outline(outer_, ends, 2, half + 0.5f, perArc);
    emit(Point{(from.x + to.x) / 2, (from.y + to.y) / 2}, color, nullptr, Box{});
}

void Painter::emit(Point centre, SDL_Color color, SDL_Texture* texture, const Box& uvBox, bool hollow) {
    vertices_.clear();
    indices_.clear();
    auto vertex = [&](float x, float y, std::uint8_t alpha) {
        // The texture position comes from where the vertex lies in uvBox. Points of the soft edge
        // outside the box are clamped, so they repeat the picture's border.
        SDL_Color c{color.r, color.g, color.b, alpha};
        vertices_.push_back(SDL_Vertex{{x, y}, c, {unit(x, uvBox.x, uvBox.w), unit(y, uvBox.y, uvBox.h)}});
    };
    vertex(centre.x, centre.y, color.a);
    for (auto& p : inner_) vertex(p.x, p.y, color.a);
    for (auto& p : outer_) vertex(p.x, p.y, 0);
    int n = static_cast<int>(inner_.size());
    for (int i = 0; i < n; ++i) {
        // The modulo joins the last point to the first and closes the ring. The fan from the
        // centre needs a convex outline, and outer_ must be as long as inner_.
        int a = 1 + i, b = 1 + (i + 1) % n;
        int oa = 1 + n + i, ob = 1 + n + (i + 1) % n;
        if (!hollow) indices_.insert(indices_.end(), {0, a, b});
        indices_.insert(indices_.end(), {a, oa, ob, a, ob, b});
    }
    geometry(texture);
}

void Painter::geometry(SDL_Texture* texture) {
    if (sampleShift_ != 0)
        for (auto& v : vertices_) {
            // Moves the vertices in place, so a mesh must be rebuilt before it is drawn again or
            // it would shift twice.
            v.position.x += sampleShift_;
            v.position.y += sampleShift_;
        }
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

void Painter::text(SDL_Texture* texture, const Box& box, SDL_Color color) {
    // Colour and alpha stay set on the texture, so they are set anew for each copy, even for plain
    // white.
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_FRect to{box.x, box.y, box.w, box.h};
    SDL_RenderCopyF(renderer_, texture, nullptr, &to);
}

void Painter::clip(const Box& box) {
    // A width above a million pixels is what counts as unbounded; the height is not looked at.
    if (box.w > 1e6f) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // Rounds outwards so that partly covered pixels stay visible: x 10.4 with width 5 clips from
    // 10 to 16. A negative size becomes 0.
    int x = static_cast<int>(std::floor(box.x)), y = static_cast<int>(std::floor(box.y));
    SDL_Rect r{x, y, std::max(0, static_cast<int>(std::ceil(box.right())) - x),
               std::max(0, static_cast<int>(std::ceil(box.bottom())) - y)};
    SDL_RenderSetClipRect(renderer_, &r);
}

}  // namespace qa::frontend
