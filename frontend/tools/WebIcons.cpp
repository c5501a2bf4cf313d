#include "Drawings.h"
#include "Raster.h"

#include <numbers>
#include <string>

namespace qa::tools {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Two speech bubbles on the game's teal, a question mark in the front one. Everything stays
// inside the middle 80 %, the part a phone's mask always shows.
bool icon(const std::filesystem::path& file, int side) {
    const float s = static_cast<float>(side) / 512.0f;
    const auto at = [s](float x, float y) { return Vec{x * s, y * s}; };
    Canvas c(side, side);
    c.fill(roundedBox(at(256, 256), at(256, 256), 0),
           [s](Vec p) { return mixColor(hex(0x3ED3C4), hex(0x1FA396), (p.x + p.y) / (1024 * s)); });
    auto back =
        unite(roundedBox(at(300, 200), at(120, 82), 60 * s), polygon({at(360, 262), at(400, 330), at(320, 270)}));
    c.fill(back, hex(0xFFD166));
    auto front =
        unite(roundedBox(at(220, 290), at(136, 100), 72 * s), polygon({at(150, 370), at(120, 450), at(220, 380)}));
    c.fill([front, s](Vec p) { return front(p) - 10 * s; }, hex(0x1FA396, 0.35f));
    c.fill(front, hex(0xFFFFFF));
    const auto coral = hex(0xFF6F61);
    c.fill(arc(at(220, 262), 38 * s, -kPi * 1.05f, kPi * 0.45f, 22 * s), coral);
    c.fill(segment(at(228, 298), at(220, 318), 22 * s), coral);
    c.fill(circle(at(220, 352), 14 * s), coral);
    return c.savePng(file);
}

}  // namespace

bool makeWebIcons(const std::filesystem::path& web) {
    std::filesystem::create_directories(web);
    bool ok = true;
    for (int side : {192, 512}) ok = icon(web / ("icon-" + std::to_string(side) + ".png"), side) && ok;
    return ok;
}

}  // namespace qa::tools
