#pragma once
// A small RGBA canvas for drawing the game's pictures from shapes. Shapes are signed distance
// functions in pixels (negative inside), so every edge gets exact anti-aliasing without
// supersampling; a fill composites one shape "over" what is there.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace qa::tools {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;  // 0..1, not premultiplied
};

// "#rrggbb" style literals keep the drawings readable.
constexpr Rgba hex(std::uint32_t rgb, float alpha = 1) {
    return Rgba{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

struct Vec {
    float x = 0, y = 0;
};

using Shape = std::function<float(Vec)>;

Shape circle(Vec centre, float radius);
// An ellipse with radii `rx`, `ry`, turned by `angle` radians.
Shape ellipse(Vec centre, float rx, float ry, float angle = 0);
Shape roundedBox(Vec centre, Vec half, float radius, float angle = 0);
Shape segment(Vec from, Vec to, float width);
// A convex or concave polygon.
Shape polygon(std::vector<Vec> points);
// A stroke along a circular arc from `from` to `to` (radians, y down).
Shape arc(Vec centre, float radius, float from, float to, float width);
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);

class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), Rgba{0, 0, 0, 0}) {}

    int width() const { return width_; }
    int height() const { return height_; }

    void fill(const Shape& shape, Rgba color);
    // Colour by position, for gradients.
    void fill(const Shape& shape, const std::function<Rgba(Vec)>& color);
    bool savePng(const std::filesystem::path& file) const;

private:
    void blend(int x, int y, Rgba color, float coverage);

    int width_, height_;
    std::vector<Rgba> pixels_;  // starts transparent
};

Shape everywhere();
Rgba mixColor(Rgba a, Rgba b, float t);

}  // namespace qa::tools
