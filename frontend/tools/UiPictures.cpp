/*
 * Paints the interface's pictures from shapes and saves each as a PNG in the `ui` folder. Each
 * picture function has its own canvas and works from back to front, because a fill lies over what
 * earlier fills left. The scattered pieces take their places, colours and sizes from one stream of
 * numbers, so the order of those draws decides how they look.
 */
#include "Drawings.h"
#include "Raster.h"

#include <numbers>

namespace qa::tools {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The same scatter on every run: the pictures are committed and should not churn.
class Scatter {
public:
    explicit Scatter(unsigned seed) : state_(seed) {}
    // Steps the state, which wraps on overflow, and returns its upper 24 bits as a fraction: a
    // state of 0x80000000 gives 0.5. A float holds 24 bits exactly, so the result stays below 1.
    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    }

private:
    unsigned state_;
};

constexpr Rgba kConfetti[] = {hex(0xFF6F61), hex(0x2EC4B6), hex(0xFFD166), hex(0xFFB38A), hex(0xA78BFA)};

// Dots and little strips in the party colours between `top` and `bottom`.
void confetti(Canvas& c, Scatter& s, int count, float alpha, float size, float top, float bottom) {
    for (int i = 0; i < count; ++i) {
        // The braces fix x before y; as plain function arguments the two draws could come in
        // either order.
        Vec at{s.next() * static_cast<float>(c.width()), top + s.next() * (bottom - top)};
        auto color = kConfetti[static_cast<int>(s.next() * 5) % 5];
        color.a = alpha;
        float r = size * (0.6f + s.next() * 0.8f);
        // Strips take a fifth number for their angle where dots take four, so changing the draws
        // here moves the pieces that follow.
        if (i % 2 == 0)
            c.fill(circle(at, r * 0.55f), color);
        else
            c.fill(roundedBox(at, Vec{r, r * 0.4f}, r * 0.3f, s.next() * kPi), color);
    }
}

bool crown(const std::filesystem::path& file) {
    Canvas c(128, 128);
    std::vector<Vec> points{{18, 98}, {12, 40}, {40, 66}, {64, 24}, {88, 66}, {116, 40}, {110, 98}};
    auto shape = polygon(points);
    // Taking 4 from a signed distance moves the edge out by 4 pixels: a point 3 pixels outside the
    // crown gets -1 and counts as inside.
    auto outline = [shape](Vec p) { return shape(p) - 4; };
    c.fill(outline, hex(0xC97C1E));
    c.fill(shape, [](Vec p) { return mixColor(hex(0xFFE08A), hex(0xF4A93B), p.y / 110); });
    c.fill(intersect(shape, polygon({{20, 90}, {16, 48}, {40, 72}, {64, 34}, {64, 90}})), hex(0xFFFFFF, 0.25f));
    c.fill(roundedBox(Vec{64, 100}, Vec{50, 12}, 6), hex(0xC97C1E));
    c.fill(roundedBox(Vec{64, 100}, Vec{47, 9}, 5), hex(0xF4A93B));
    for (auto [at, color] :
         {std::pair{Vec{12, 40}, hex(0xFF6F61)}, {Vec{64, 24}, hex(0x2EC4B6)}, {Vec{116, 40}, hex(0xFF6F61)}}) {
        c.fill(circle(at, 9), hex(0xC97C1E));
        c.fill(circle(at, 7), color);
    }
    for (auto [x, color] : {std::pair{40.0f, hex(0xFF6F61)}, {64.0f, hex(0x2EC4B6)}, {88.0f, hex(0xFF6F61)}}) {
        c.fill(circle(Vec{x, 100}, 5), color);
    }
    return c.savePng(file);
}

bool card(const std::filesystem::path& file) {
    Canvas c(240, 320);
    c.fill(everywhere(), [](Vec p) { return mixColor(hex(0xFFFFFF), hex(0xFFEFE2), p.y / 320); });
    Scatter s(7);
    confetti(c, s, 14, 0.55f, 7, 6, 60);
    // Spans y 252 to 392 and x -20 to 260, so the canvas cuts it to a low mound along the bottom
    // edge.
    c.fill(roundedBox(Vec{120, 322}, Vec{140, 70}, 60), hex(0xFFD9C2, 0.5f));
    return c.savePng(file);
}

bool background(const std::filesystem::path& file) {
    Canvas c(1280, 720);
    c.fill(everywhere(), [](Vec p) { return mixColor(hex(0xFFF6EC), hex(0xFFE9DA), p.y / 720); });
    c.fill(circle(Vec{60, 40}, 190), hex(0xFFB38A, 0.22f));
    c.fill(circle(Vec{1240, 700}, 240), hex(0x2EC4B6, 0.14f));
    c.fill(circle(Vec{1180, 60}, 120), hex(0xFFD166, 0.22f));
    c.fill(circle(Vec{140, 690}, 110), hex(0xFF6F61, 0.12f));
    Scatter s(3);
    confetti(c, s, 60, 0.28f, 9, 0, 720);
    return c.savePng(file);
}

bool ready(const std::filesystem::path& file) {
    Canvas c(96, 96);
    c.fill(circle(Vec{48, 48}, 44), hex(0x1FA396));
    c.fill(circle(Vec{48, 48}, 40), hex(0x2EC4B6));
    auto check = unite(segment(Vec{28, 50}, Vec{42, 64}, 10), segment(Vec{42, 64}, Vec{69, 34}, 10));
    c.fill(check, hex(0xFFFFFF));
    return c.savePng(file);
}

}  // namespace

bool makeUiPictures(const std::filesystem::path& pictures) {
    auto ui = pictures / "ui";
    bool ok = crown(ui / "crown.png");
    // The call stands before `&& ok`, so this picture is still made when an earlier one failed.
    ok = card(ui / "card.png") && ok;
    ok = background(ui / "background.png") && ok;
    return ready(ui / "ready.png") && ok;
}

}  // namespace qa::tools
