#pragma once
// The uniform scale that fits the reference layout of the output's orientation into the window,
// centred, with bars on the two sides that are left over. Input arrives in window points, drawing happens in output
// pixels (more of them on a high-density screen); both pass through here.

#include "frontend/model/Geometry.h"

namespace qa::frontend {

struct Letterbox {
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;
    Orientation orientation = Orientation::Sideways;

    static Letterbox fit(float outputWidth, float outputHeight);

    Point toReference(Point output) const;
    Point toOutput(Point reference) const;
    Box toOutput(const Box& reference) const;
    // The part of the output the reference layout covers.
    Box viewport() const;
};

// Event coordinates are in window points; the drawable may have more pixels than points.
Point windowToOutput(Point window, float windowWidth, float windowHeight, float outputWidth, float outputHeight);

}  // namespace qa::frontend
