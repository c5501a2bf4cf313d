/*
 * Maps between the reference layout and the output, using one scale for both axes and centring the
 * picture, so the spare room is split evenly between two opposite sides. Window coordinates go
 * through windowToOutput first, as the window and its output may differ in size, and then through
 * toReference.
 */
#include "frontend/model/Letterbox.h"

namespace qa::frontend {

Letterbox Letterbox::fit(float outputWidth, float outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return Letterbox{};
    // The tighter axis decides: a 1600x1200 output gives min(1.25, 1.67) = 1.25, so the picture is
    // 900 high with 150 free above and below.
    float scale = std::min(outputWidth / kReferenceWidth, outputHeight / kReferenceHeight);
    return Letterbox{scale, (outputWidth - kReferenceWidth * scale) / 2, (outputHeight - kReferenceHeight * scale) / 2};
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

Box Letterbox::viewport() const { return toOutput(Box{0, 0, kReferenceWidth, kReferenceHeight}); }

Point windowToOutput(Point window, float windowWidth, float windowHeight, float outputWidth, float outputHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return window;
    return Point{window.x * outputWidth / windowWidth, window.y * outputHeight / windowHeight};
}

}  // namespace qa::frontend
