#pragma once
// Plain geometry of the front end. Everything the model layer computes is in reference units
// (the 1280x720 layout every scene is written for); only the letterbox turns them into pixels.

#include <algorithm>
#include <limits>

namespace qa::frontend {

inline constexpr float kReferenceWidth = 1280;
inline constexpr float kReferenceHeight = 720;

struct Point {
    float x = 0, y = 0;
};

struct Box {
    float x = 0, y = 0, w = 0, h = 0;

    float right() const { return x + w; }
    float bottom() const { return y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }
    Box intersect(const Box& o) const {
        float l = std::max(x, o.x), t = std::max(y, o.y);
        float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        return Box{l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
    }
    bool operator==(const Box&) const = default;

    // The clip of an object outside any scrolling list: everything.
    static Box unbounded() {
        constexpr float big = std::numeric_limits<float>::max() / 4;
        return Box{-big, -big, 2 * big, 2 * big};
    }
};

}  // namespace qa::frontend
