/*
 * Fits text into a box by wrapping it at a pixel size, measuring the result and comparing it with
 * the room. fitText tries the full size, then smaller ones, and finally cuts with an ellipsis;
 * lastLines keeps the size and drops lines from the start instead. The measuring functions come
 * from the caller, so results are in the units of those measures. The area functions below divide
 * a control's box between its text and its remaining-characters line.
 */
#include "frontend/model/TextFit.h"

#include "frontend/model/TextWrap.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Utf8.h"

#include <algorithm>
#include <cmath>

namespace qa::frontend {
namespace {

constexpr std::string_view kEllipsis = "…";
constexpr int kSmallestPixels = 10;

FittedText wrapped(std::string_view text, float width, int pixels, bool bold, const TextMeasures& m) {
    FittedText fitted;
    fitted.pixels = pixels;
    fitted.lines = wrapText(text, width, [&](std::string_view s) { return m.width(s, pixels, bold); });
    for (auto& line : fitted.lines) fitted.width = std::max(fitted.width, m.width(line, pixels, bold));
    auto count = static_cast<float>(fitted.lines.size());
    // Lines are one skip apart and only the last adds its full height: three lines with skip 24
    // and height 20 take 2 * 24 + 20 = 68.
    fitted.height =
        (count - 1) * static_cast<float>(m.lineSkip(pixels, bold)) + static_cast<float>(m.height(pixels, bold));
    return fitted;
}

bool fits(const FittedText& f, float width, float height, int maxLines) {
    constexpr float slack = 0.5f;  // sub-pixel rounding of the measures
    return (maxLines == 0 || static_cast<int>(f.lines.size()) <= maxLines) && f.width <= width + slack &&
           f.height <= height + slack;
}

// How many lines of this size fit `height`; at least one.
std::size_t linesThatFit(float height, int pixels, bool bold, const TextMeasures& m) {
    float skip = static_cast<float>(m.lineSkip(pixels, bold)), one = static_cast<float>(m.height(pixels, bold));
    if (height <= one || skip <= 0) return 1;
    // With height 50, line height 20 and skip 24 this gives 1 + floor(1.25) = 2. The 0.01 keeps a
    // line that fits exactly from being lost to float rounding.
    return 1 + static_cast<std::size_t>(std::floor((height - one) / skip + 0.01f));
}

// Shortens the line until it fits together with the ellipsis, then drops spaces left before it.
// When nothing else fits, the ellipsis alone is returned, even if it is wider than the width.
std::string withEllipsis(std::string line, float width, int pixels, bool bold, const TextMeasures& m) {
    while (!line.empty() && m.width(line + std::string(kEllipsis), pixels, bold) > width) line = utf8::dropLast(line);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + std::string(kEllipsis);
}

void measureAgain(FittedText& f, bool bold, const TextMeasures& m) {
    f.width = 0;
    for (auto& line : f.lines) f.width = std::max(f.width, m.width(line, f.pixels, bold));
    auto count = static_cast<float>(f.lines.size());
    f.height =
        (count - 1) * static_cast<float>(m.lineSkip(f.pixels, bold)) + static_cast<float>(m.height(f.pixels, bold));
}

// Text area, counter area and counter text all ask this one question, so room is reserved exactly
// when a counter is shown.
bool multilineWithLimit(const SceneObject& o) { return o.input && o.input->multiline && o.input->characterLimit > 0; }

}  // namespace

// Half the size rounded up, but not under 10 unless the text was smaller already: 30 gives 15, 16
// gives 10, 8 stays 8.
int smallestPixels(int pixels) { return std::min(pixels, std::max(kSmallestPixels, (pixels + 1) / 2)); }

FittedText fitText(std::string_view text, float width, float height, int pixels, bool bold, int maxLines,
                   const TextMeasures& measures) {
    auto whole = wrapped(text, width, pixels, bold, measures);
    if (fits(whole, width, height, maxLines)) return whole;
    // The largest size that fits; sizes that fit form a range from the smallest up. A text
    // with a line limit (a name, a signature) keeps its size, legible on a phone, and is cut.
    int floor = maxLines > 0 ? pixels : smallestPixels(pixels);
    // The full size has already failed, so the search starts one below it. With a line limit low
    // is then above high and the loop is skipped.
    int low = floor, high = pixels - 1;
    FittedText best;
    while (low <= high) {
        int mid = (low + high) / 2;
        auto attempt = wrapped(text, width, mid, bold, measures);
        if (fits(attempt, width, height, maxLines)) {
            // Each later success is at a larger size, so overwriting keeps the largest that fits.
            best = std::move(attempt);
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (!best.lines.empty()) {
        best.shrunk = true;
        return best;
    }
    // Even the smallest allowed size is too big, so the text is wrapped at that size and loses its
    // end.
    auto cut = wrapped(text, width, floor, bold, measures);
    auto keep = linesThatFit(height, cut.pixels, bold, measures);
    if (maxLines > 0) keep = std::min(keep, static_cast<std::size_t>(maxLines));
    keep = std::min(keep, cut.lines.size());
    cut.lines.resize(keep);
    cut.lines.back() = withEllipsis(cut.lines.back(), width, cut.pixels, bold, measures);
    cut.shrunk = cut.pixels < pixels;
    cut.cut = true;
    // The dropped lines and the ellipsis changed the extent that wrapped had measured.
    measureAgain(cut, bold, measures);
    return cut;
}

FittedText lastLines(std::string_view text, float width, float height, int pixels, bool bold,
                     const TextMeasures& measures) {
    auto all = wrapped(text, width, pixels, bold, measures);
    auto keep = std::min(linesThatFit(height, pixels, bold, measures), all.lines.size());
    all.cut = keep < all.lines.size();
    // Erasing from the front leaves the end of the text in view; no ellipsis marks the loss, only
    // the cut flag.
    all.lines.erase(all.lines.begin(), all.lines.end() - static_cast<std::ptrdiff_t>(keep));
    measureAgain(all, bold, measures);
    return all;
}

Box textArea(const SceneObject& o, const Box& box, float scale) {
    if (o.toggle) {
        float mark = std::round(std::min(box.h * 0.72f, 34 * scale));
        // The text starts right of the mark: at scale 1 a box 40 high has a mark of 29, so the
        // text begins 4 + 29 + 10 = 43 from the left edge.
        float left = box.x + 4 * scale + mark + 10 * scale;
        return Box{left, box.y, box.right() - left, box.h};
    }
    if (o.input) {
        // The counter's height comes off the bottom, so the text ends exactly where counterArea
        // begins.
        float counter = multilineWithLimit(o) ? kCounterLine * scale : 0;
        return Box{box.x + kFieldInset * scale, box.y + 6 * scale, box.w - 2 * kFieldInset * scale,
                   box.h - 12 * scale - counter};
    }
    return box;
}

Box counterArea(const SceneObject& o, const Box& box, float scale) {
    if (!multilineWithLimit(o)) return Box{};
    float h = kCounterLine * scale;
    return Box{box.x + kFieldInset * scale, box.bottom() - 6 * scale - h, box.w - 2 * kFieldInset * scale, h};
}

std::string remainingText(const SceneObject& o) {
    if (!multilineWithLimit(o)) return {};
    auto used = static_cast<int>(utf8::length(o.input->text));
    // Text already over the limit shows 0 instead of a negative number.
    return "还可输入 " + std::to_string(std::max(0, o.input->characterLimit - used)) + " 字";
}

}  // namespace qa::frontend
