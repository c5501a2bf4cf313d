/*
 * Draws smooth-edged pictures from shapes that are functions: given a point, a shape returns its
 * distance in pixels to the outline, negative inside. Combined shapes call the ones they are built
 * from. Canvas::fill asks the shape at every pixel, turns the distance into coverage and blends
 * the colour over what is there, so the order of fills matters; savePng turns the float pixels
 * into bytes.
 */
#include "Raster.h"

#include <SDL_image.h>

#include <numbers>

namespace qa::tools {
namespace {
float length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec minus(Vec a, Vec b) { return Vec{a.x - b.x, a.y - b.y}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
}  // namespace

Shape circle(Vec c, float r) {
    return [=](Vec p) { return length(minus(p, c)) - r; };
}

Shape ellipse(Vec c, float rx, float ry, float angle) {
    float cs = std::cos(angle), sn = std::sin(angle);
    return [=](Vec p) {
        Vec d = minus(p, c);
        // Turns the point into the ellipse's own axes; with y downwards a positive angle turns the
        // shape clockwise.
        Vec q{d.x * cs + d.y * sn, -d.x * sn + d.y * cs};
        float k = length(Vec{q.x / rx, q.y / ry});
        // Distance estimate: exact on the axes, close enough elsewhere for a one-pixel edge.
        float g = length(Vec{q.x / (rx * rx), q.y / (ry * ry)});
        // With rx 10 and a point 12 along that axis, k is 1.2 and g 0.12, so 1.2 * 0.2 / 0.12 = 2.
        // At the centre g is 0 and must not divide.
        return g > 0 ? k * (k - 1) / g : -std::min(rx, ry);
    };
}

Shape roundedBox(Vec c, Vec half, float r, float angle) {
    float cs = std::cos(angle), sn = std::sin(angle);
    return [=](Vec p) {
        Vec q{(p.x - c.x) * cs + (p.y - c.y) * sn, -(p.x - c.x) * sn + (p.y - c.y) * cs};
        // `half` includes the rounding: the distance is taken to a box shrunk by r, and r is
        // subtracted at the end.
        Vec d{std::abs(q.x) - half.x + r, std::abs(q.y) - half.y + r};
        Vec outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
        return length(outside) + std::min(std::max(d.x, d.y), 0.0f) - r;
    };
}

Shape segment(Vec a, Vec b, float width) {
    return [=](Vec p) {
        Vec pa = minus(p, a), ba = minus(b, a);
        // The floor of 1e-6 lets a equal b, which draws a dot; clamping h gives round ends.
        float h = std::clamp(dot(pa, ba) / std::max(1e-6f, dot(ba, ba)), 0.0f, 1.0f);
        return length(Vec{pa.x - ba.x * h, pa.y - ba.y * h}) - width / 2;
    };
}

// Needs at least one point and no two equal neighbours, since each edge's squared length is a
// divisor. The sign flips at each edge crossed on a level line from the point, so either winding
// works.
Shape polygon(std::vector<Vec> v) {
    return [v](Vec p) {
        float d = dot(minus(p, v[0]), minus(p, v[0]));
        float s = 1;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            Vec e = minus(v[j], v[i]), w = minus(p, v[i]);
            float h = std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
            Vec b{w.x - e.x * h, w.y - e.y * h};
            d = std::min(d, dot(b, b));
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}

Shape arc(Vec c, float radius, float from, float to, float width) {
    Vec a{c.x + radius * std::cos(from), c.y + radius * std::sin(from)};
    Vec b{c.x + radius * std::cos(to), c.y + radius * std::sin(to)};
    return [=](Vec p) {
        Vec d = minus(p, c);
        float angle = std::atan2(d.y, d.x);
        // Angles measured from the arc's start, so arcs that cross the -x axis work too.
        float span = to - from;
        // For an arc from 0.9 pi, a point at -0.9 pi differs by -1.8 pi, which remainder brings to
        // 0.2 pi.
        float t = std::remainder(angle - from, 2 * std::numbers::pi_v<float>);
        if (t < 0 && span > 0) t += 2 * std::numbers::pi_v<float>;
        if (t >= 0 && t <= span) return std::abs(length(d) - radius) - width / 2;
        return std::min(length(minus(p, a)), length(minus(p, b))) - width / 2;
    };
}

Shape unite(Shape a, Shape b) {
    return [=](Vec p) { return std::min(a(p), b(p)); };
}
Shape subtract(Shape a, Shape b) {
    return [=](Vec p) { return std::max(a(p), -b(p)); };
}
Shape intersect(Shape a, Shape b) {
    return [=](Vec p) { return std::max(a(p), b(p)); };
}
Shape everywhere() {
    return [](Vec) { return -1e9f; };
}

Rgba mixColor(Rgba a, Rgba b, float t) {
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void Canvas::blend(int x, int y, Rgba c, float coverage) {
    auto& d = pixels_[static_cast<std::size_t>(y * width_ + x)];
    float a = c.a * coverage;
    // Colours are stored without alpha multiplied in, so the weighted sum is divided by the new
    // alpha; at 0 the pixel is left alone.
    float out = a + d.a * (1 - a);
    if (out <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
}

void Canvas::fill(const Shape& shape, Rgba color) {
    fill(shape, [color](Vec) { return color; });
}

void Canvas::fill(const Shape& shape, const std::function<Rgba(Vec)>& color) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Vec p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // A distance of 0 at the pixel's centre gives half coverage, -0.5 or less full, 0.5 or
            // more none, so an edge is one pixel wide.
            float coverage = std::clamp(0.5f - shape(p), 0.0f, 1.0f);
            if (coverage > 0) blend(x, y, color(p), coverage);
        }
}

bool Canvas::savePng(const std::filesystem::path& file) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels_.size() * 4);
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (auto& p : pixels_) bytes.insert(bytes.end(), {byte(p.r), byte(p.g), byte(p.b), byte(p.a)});
    // The surface uses `bytes` in place, so the vector must outlive it.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), width_, height_, 32, width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    std::filesystem::create_directories(file.parent_path());
    bool ok = IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace qa::tools
