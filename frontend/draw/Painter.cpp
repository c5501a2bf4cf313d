#include "frontend/draw/Painter.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace qa::frontend {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

int pointsPerArc(float radius) { return radius < 0.5f ? 1 : std::clamp(static_cast<int>(radius / 3) + 2, 3, 16); }

Box grown(const Box& box, float by) {
    Box b{box.x - by, box.y - by, box.w + 2 * by, box.h + 2 * by};
    if (b.w < 0) b = Box{box.x + box.w / 2, b.y, 0, b.h};
    if (b.h < 0) b = Box{b.x, box.y + box.h / 2, b.w, 0};
    return b;
}

float unit(float value, float from, float size) { return size > 0 ? std::clamp((value - from) / size, 0.0f, 1.0f) : 0; }

}  // namespace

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
            float t = perArc == 1 ? 0.5f : static_cast<float>(i) / static_cast<float>(perArc - 1);
            float angle = arc.from + (arc.to - arc.from) * t;
            points.push_back({arc.centre.x + radius * std::cos(angle), arc.centre.y + radius * std::sin(angle)});
        }
    }
}

void Painter::shape(const Box& box, float radius, SDL_Color color, float feather, SDL_Texture* texture) {
    if (box.empty() || color.a == 0) return;
    float r = std::clamp(radius, 0.0f, std::min(box.w, box.h) / 2);
    int perArc = pointsPerArc(r + feather / 2);
    Arc corners[4];
    auto in = grown(box, -feather / 2);
    float innerRadius = std::max(0.0f, std::min(r - feather / 2, std::min(in.w, in.h) / 2));
    arcs(in, innerRadius, corners);
    outline(inner_, corners, 4, innerRadius, perArc);
    auto out = grown(box, feather / 2);
    arcs(out, r + feather / 2, corners);
    outline(outer_, corners, 4, r + feather / 2, perArc);
    emit(Point{box.x + box.w / 2, box.y + box.h / 2}, color, texture, box);
}

void Painter::line(Point from, Point to, float width, SDL_Color color) {
    float angle = std::atan2(to.y - from.y, to.x - from.x);
    Arc ends[2] = {Arc{to, angle - kPi / 2, angle + kPi / 2}, Arc{from, angle + kPi / 2, angle + 1.5f * kPi}};
    float half = std::max(0.5f, width / 2);
    int perArc = pointsPerArc(half) + 2;
    outline(inner_, ends, 2, half - 0.5f, perArc);
    outline(outer_, ends, 2, half + 0.5f, perArc);
    emit(Point{(from.x + to.x) / 2, (from.y + to.y) / 2}, color, nullptr, Box{});
}

void Painter::emit(Point centre, SDL_Color color, SDL_Texture* texture, const Box& uvBox) {
    vertices_.clear();
    indices_.clear();
    auto vertex = [&](float x, float y, std::uint8_t alpha) {
        SDL_Color c{color.r, color.g, color.b, alpha};
        vertices_.push_back(SDL_Vertex{{x, y}, c, {unit(x, uvBox.x, uvBox.w), unit(y, uvBox.y, uvBox.h)}});
    };
    vertex(centre.x, centre.y, color.a);
    for (auto& p : inner_) vertex(p.x, p.y, color.a);
    for (auto& p : outer_) vertex(p.x, p.y, 0);
    int n = static_cast<int>(inner_.size());
    for (int i = 0; i < n; ++i) {
        int a = 1 + i, b = 1 + (i + 1) % n;
        int oa = 1 + n + i, ob = 1 + n + (i + 1) % n;
        indices_.insert(indices_.end(), {0, a, b, a, oa, ob, a, ob, b});
    }
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

void Painter::text(SDL_Texture* texture, const Box& box, SDL_Color color) {
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_FRect to{box.x, box.y, box.w, box.h};
    SDL_RenderCopyF(renderer_, texture, nullptr, &to);
}

void Painter::clip(const Box& box) {
    if (box.w > 1e6f) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    int x = static_cast<int>(std::floor(box.x)), y = static_cast<int>(std::floor(box.y));
    SDL_Rect r{x, y, std::max(0, static_cast<int>(std::ceil(box.right())) - x),
               std::max(0, static_cast<int>(std::ceil(box.bottom())) - y)};
    SDL_RenderSetClipRect(renderer_, &r);
}

}  // namespace qa::frontend
