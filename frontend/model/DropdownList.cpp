/*
 * Turns a closed drop-down's box into an open panel and maps points to options. The open function
 * does all the fitting, and scrolled only calls it again with a shifted start, so both obey the
 * same clamps.
 */
#include "frontend/model/DropdownList.h"

#include <cmath>

namespace qa::frontend {
namespace {
constexpr float kGap = 4;
constexpr float kMargin = 8;
constexpr int kMostRows = 8;

int rowsThatFit(float space, float rowHeight) { return std::max(0, static_cast<int>(std::floor(space / rowHeight))); }
}  // namespace

DropdownList DropdownList::open(const Box& field, int optionCount, int first, float screenHeight) {
    DropdownList list;
    list.count = std::max(0, optionCount);
    list.rowHeight = std::clamp(field.h, 40.0f, 60.0f);
    int below = rowsThatFit(screenHeight - field.bottom() - kGap - kMargin, list.rowHeight);
    int above = rowsThatFit(field.y - kGap - kMargin, list.rowHeight);
    int wanted = std::min(list.count, kMostRows);
    // Downwards wins ties and is kept whenever the wanted rows fit. With 8 wanted, 3 fitting below
    // and 5 above, the panel opens upwards with 5.
    bool downwards = below >= wanted || below >= above;
    list.rows = std::max(std::min(wanted, downwards ? below : above), std::min(1, list.count));
    list.first = std::clamp(first, 0, std::max(0, list.count - list.rows));
    float height = static_cast<float>(list.rows) * list.rowHeight;
    float y = downwards ? field.bottom() + kGap : field.y - kGap - height;
    list.panel = Box{field.x, y, field.w, height};
    return list;
}

int DropdownList::optionAt(Point p) const {
    if (!panel.contains(p) || rowHeight <= 0) return -1;
    // The contains check makes the difference non-negative, so the cast rounds down: 130 units
    // into 50-unit rows is the third row, first + 2.
    int option = first + static_cast<int>((p.y - panel.y) / rowHeight);
    return option < count ? option : -1;
}

Box DropdownList::row(int option) const {
    return Box{panel.x, panel.y + static_cast<float>(option - first) * rowHeight, panel.w, rowHeight};
}

DropdownList DropdownList::scrolled(const Box& field, int by, float screenHeight) const {
    return open(field, count, first + by, screenHeight);
}

}  // namespace qa::frontend
