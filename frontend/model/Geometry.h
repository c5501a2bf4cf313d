#pragma once
// Plain geometry of the front end. Everything the model layer computes is in reference units
// (the 1280x720 sideways or 720x1280 upright layout every scene is written for); only the
// letterbox turns them into pixels.

#include "platform/core/Components.h"

#include <algorithm>
#include <limits>

namespace qa::frontend {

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

    // The whole reference layout of an orientation.
    static Box reference(Orientation orientation) {
        return orientation == Orientation::Upright ? Box{0, 0, 720, 1280} : Box{0, 0, 1280, 720};
    }

    // The clip of an object outside any scrolling list: everything.
    static Box unbounded() {
        constexpr float big = std::numeric_limits<float>::max() / 4;
        return Box{-big, -big, 2 * big, 2 * big};
    }
};

// An output taller than it is wide plays the upright layout.
inline Orientation orientationFor(float outputWidth, float outputHeight) {
    return outputHeight > outputWidth ? Orientation::Upright : Orientation::Sideways;
}

}  // namespace qa::frontend
