/*
 * Derives one scale and two offsets from the output's size, then maps points and boxes between
 * output pixels and reference units with them. Window events go through windowToOutput before
 * toReference, because the offsets are in output pixels.
 */
#include "frontend/model/Letterbox.h"

namespace qa::frontend {

Letterbox Letterbox::fit(float outputWidth, float outputHeight) {
    // An output without area keeps the default scale of 1, which toReference can divide by.
    if (outputWidth <= 0 || outputHeight <= 0) return Letterbox{};
    auto orientation = orientationFor(outputWidth, outputHeight);
    auto reference = Box::reference(orientation);
    float scale = std::min(outputWidth / reference.w, outputHeight / reference.h);
    // The axis that set the scale gets offset 0; the other splits its leftover equally.
    return Letterbox{scale, (outputWidth - reference.w * scale) / 2, (outputHeight - reference.h * scale) / 2,
                     orientation};
}

Point Letterbox::toReference(Point output) const {
    return Point{(output.x - offsetX) / scale, (output.y - offsetY) / scale};
}

Point Letterbox::toOutput(Point reference) const {
    return Point{reference.x * scale + offsetX, reference.y * scale + offsetY};
}

Box Letterbox::toOutput(const Box& reference) const {
    auto origin = toOutput(Point{reference.x, reference.y});
    return Box{origin.x, origin.y, reference.w * scale, reference.h * scale};
}

Box Letterbox::viewport() const { return toOutput(Box::reference(orientation)); }

Point windowToOutput(Point window, float windowWidth, float windowHeight, float outputWidth, float outputHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return window;
    return Point{window.x * outputWidth / windowWidth, window.y * outputHeight / windowHeight};
}

}  // namespace qa::frontend
