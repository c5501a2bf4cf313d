/*
 * Paints twelve avatars of 256 by 256 pixels and saves them as numbered PNG files. makeAvatars
 * gives each face function a fresh canvas; the function lays a backdrop and then fills shapes from
 * back to front, since a later fill covers an earlier one. Coordinates are pixels with y growing
 * downwards, and the faces are built around the column x = 128, so the shared helpers take a
 * spread to either side of it. Changing kSize alone would move the mirrored parts and the backdrop
 * but not the faces.
 */
#include "Drawings.h"
#include "Raster.h"

#include <array>
#include <numbers>
#include <string>

namespace qa::tools {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kSize = 256;
constexpr Rgba kInk = hex(0x3D3550);
constexpr Rgba kWhite = hex(0xFFFFFF);
constexpr Rgba kBlush = hex(0xFF7A8A, 0.45f);

Vec mirror(Vec p) { return Vec{kSize - p.x, p.y}; }

// A soft gradient with a sprinkle of light dots, different for every avatar.
void backdrop(Canvas& c, Rgba top, Rgba bottom, unsigned seed) {
    c.fill(everywhere(), [=](Vec p) { return mixColor(top, bottom, p.y / kSize); });
    // Unsigned arithmetic wraps, so a seed gives the same dots on every run.
    unsigned state = seed * 2654435761u + 1;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value from 0 to just under 1, which a float holds
        // exactly.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 9; ++i) {
        // Braces evaluate left to right, so x takes the first number and y the second; as plain
        // function arguments their order would be open.
        Vec at{next() * kSize, next() * kSize};
        c.fill(circle(at, 4 + next() * 9), hex(0xFFFFFF, 0.22f));
    }
}

void eyes(Canvas& c, float y, float spread, float r) {
    for (float side : {-1.0f, 1.0f}) {
        Vec at{128 + side * spread, y};
        c.fill(circle(at, r), kInk);
        // The glint sits up and to the left in both eyes, not mirrored. For r = 10 its far edge
        // lies about 8.8 from the centre, so it stays inside the eye.
        c.fill(circle(Vec{at.x - r * 0.35f, at.y - r * 0.38f}, r * 0.36f), kWhite);
    }
}

void blush(Canvas& c, float y, float spread, float r) {
    c.fill(ellipse(Vec{128 - spread, y}, r, r * 0.62f), kBlush);
    c.fill(ellipse(Vec{128 + spread, y}, r, r * 0.62f), kBlush);
}

// `centre` belongs to the circle the mouth is cut from, not to the mouth: with y downwards, angles
// around 0.5 pi are the circle's bottom, so centre y 182 and radius 12 put the lowest point at
// 194.
void smile(Canvas& c, Vec centre, float radius, float width, Rgba color = kInk) {
    c.fill(arc(centre, radius, 0.22f * kPi, 0.78f * kPi, width), color);
}

// A cat's or fox's "w" mouth under the nose.
void catMouth(Canvas& c, float y) {
    // The centres are 18 apart and the radius is 9, so the two lower halves meet at x = 128; one
    // united fill keeps the joint from being blended twice.
    c.fill(unite(arc(Vec{119, y}, 9, 0.05f * kPi, 0.95f * kPi, 4), arc(Vec{137, y}, 9, 0.05f * kPi, 0.95f * kPi, 4)),
           kInk);
}

// The left ear as given and the right one mirrored, each with its inner part.
void pointedEars(Canvas& c, std::vector<Vec> ear, std::vector<Vec> inside, Rgba outer, Rgba inner) {
    // Both outlines are copies and are mirrored in place after the first pass, so the second pass
    // paints the right ear. Mirroring reverses the order of the points, which polygon accepts.
    for (int side = 0; side < 2; ++side) {
        c.fill(polygon(ear), outer);
        c.fill(polygon(inside), inner);
        for (auto* points : {&ear, &inside})
            for (auto& p : *points) p = mirror(p);
    }
}

void standBy(Canvas& c) {
    backdrop(c, hex(0xF3ECE4), hex(0xE4D8CC), 0);
    // The body's ellipse spans y 174 to 330, so the canvas edge at 256 cuts it into shoulders; the
    // head ends at 158, which leaves a gap of 16.
    auto person = unite(circle(Vec{128, 108}, 50), ellipse(Vec{128, 252}, 94, 78));
    c.fill(person, hex(0xC3B6AA));
    c.fill(circle(Vec{112, 92}, 14), hex(0xFFFFFF, 0.18f));
}

void cat(Canvas& c) {
    backdrop(c, hex(0x8EDDD3), hex(0x4FC1B3), 1);
    auto fur = hex(0xFFA552), inner = hex(0xFFC6CF);
    pointedEars(c, {{58, 104}, {72, 28}, {122, 70}}, {{70, 92}, {78, 46}, {108, 72}}, fur, inner);
    c.fill(ellipse(Vec{128, 144}, 86, 74), fur);
    auto stripe = hex(0xE9862F);
    c.fill(segment(Vec{128, 78}, Vec{128, 98}, 7), stripe);
    c.fill(segment(Vec{110, 82}, Vec{114, 98}, 6), stripe);
    c.fill(segment(Vec{146, 82}, Vec{142, 98}, 6), stripe);
    c.fill(ellipse(Vec{128, 170}, 36, 24), hex(0xFFE3C4));
    eyes(c, 134, 34, 10);
    blush(c, 160, 52, 13);
    c.fill(polygon({{120, 154}, {136, 154}, {128, 163}}), hex(0xFF7A8A));
    catMouth(c, 164);
    auto whisker = hex(0x3D3550, 0.55f);
    for (float side : {-1.0f, 1.0f}) {
        c.fill(segment(Vec{128 + side * 46, 160}, Vec{128 + side * 86, 152}, 3), whisker);
        c.fill(segment(Vec{128 + side * 46, 168}, Vec{128 + side * 86, 172}, 3), whisker);
    }
}

void bear(Canvas& c) {
    backdrop(c, hex(0xFFD9BC), hex(0xFFB38A), 2);
    auto fur = hex(0xB07A4F), light = hex(0xE8C39E);
    for (Vec ear : {Vec{60, 72}, Vec{196, 72}}) {
        c.fill(circle(ear, 31), fur);
        c.fill(circle(ear, 17), light);
    }
    c.fill(circle(Vec{128, 140}, 86), fur);
    c.fill(ellipse(Vec{128, 168}, 42, 31), light);
    eyes(c, 124, 36, 10);
    blush(c, 150, 58, 13);
    c.fill(ellipse(Vec{128, 155}, 15, 10), kInk);
    // Starts inside the nose, which ends at y 165, and reaches down to where the two mouth arcs
    // meet.
    c.fill(segment(Vec{128, 160}, Vec{128, 172}, 4), kInk);
    c.fill(unite(arc(Vec{119, 170}, 9, 0.1f * kPi, 0.9f * kPi, 4), arc(Vec{137, 170}, 9, 0.1f * kPi, 0.9f * kPi, 4)),
           kInk);
}

void bunny(Canvas& c) {
    backdrop(c, hex(0xFFCFDB), hex(0xFF9EB5), 3);
    auto fur = hex(0xFFFFFF), shade = hex(0xEFE6E8), inner = hex(0xFFB3C4);
    // Each grey ellipse is 3 larger in both radii than the white one over it, which gives the
    // white ears a rim. The right ear mirrors x and negates the angle; a negative angle tips the
    // top to the left.
    c.fill(ellipse(Vec{98, 66}, 22, 58, -0.16f), shade);
    c.fill(ellipse(Vec{158, 66}, 22, 58, 0.16f), shade);
    c.fill(ellipse(Vec{98, 66}, 19, 55, -0.16f), fur);
    c.fill(ellipse(Vec{158, 66}, 19, 55, 0.16f), fur);
    c.fill(ellipse(Vec{98, 70}, 9, 40, -0.16f), inner);
    c.fill(ellipse(Vec{158, 70}, 9, 40, 0.16f), inner);
    // The grey sits 1 lower than the white, so the rim is 2 at the top, 3 at the sides and 4 at
    // the bottom.
    c.fill(ellipse(Vec{128, 153}, 84, 72), shade);
    c.fill(ellipse(Vec{128, 152}, 81, 69), fur);
    eyes(c, 144, 32, 9);
    blush(c, 166, 50, 13);
    c.fill(ellipse(Vec{128, 164}, 8, 6), hex(0xFF7A8A));
    c.fill(roundedBox(Vec{128, 186}, Vec{11, 9}, 3), hex(0xD9CCD0));
    c.fill(roundedBox(Vec{128, 185}, Vec{9, 8}, 3), fur);
    c.fill(segment(Vec{128, 178}, Vec{128, 192}, 2), hex(0xD9CCD0));
    c.fill(
        unite(arc(Vec{120, 172}, 8, 0.1f * kPi, 0.9f * kPi, 3.5f), arc(Vec{136, 172}, 8, 0.1f * kPi, 0.9f * kPi, 3.5f)),
        kInk);
}

void panda(Canvas& c) {
    backdrop(c, hex(0xD3F0C9), hex(0x9ED89A), 4);
    auto black = hex(0x2E2A38);
    c.fill(circle(Vec{64, 74}, 29), black);
    c.fill(circle(Vec{192, 74}, 29), black);
    c.fill(ellipse(Vec{128, 142}, 91, 81), hex(0xE3DCD8));
    c.fill(ellipse(Vec{128, 141}, 88, 78), hex(0xFFFFFF));
    c.fill(ellipse(Vec{92, 136}, 22, 29, 0.55f), black);
    c.fill(ellipse(Vec{164, 136}, 22, 29, -0.55f), black);
    // eyes() draws dark discs that would be lost on the black patches, so here a white disc lies
    // under a small pupil.
    for (float side : {-1.0f, 1.0f}) {
        Vec at{128 + side * 34, 134};
        c.fill(circle(at, 8), kWhite);
        c.fill(circle(Vec{at.x, at.y + 1}, 5), black);
    }
    blush(c, 166, 56, 12);
    c.fill(ellipse(Vec{128, 164}, 13, 8), black);
    smile(c, Vec{128, 162}, 14, 4, black);
}

void fox(Canvas& c) {
    backdrop(c, hex(0xE2D7F8), hex(0xB9A8EE), 5);
    auto fur = hex(0xFF8A3D), dark = hex(0x7A3E1D), cream = hex(0xFFF4E6);
    pointedEars(c, {{54, 116}, {66, 24}, {120, 72}}, {{68, 100}, {74, 48}, {104, 76}}, fur, dark);
    auto head = unite(ellipse(Vec{128, 130}, 88, 62), polygon({{44, 124}, {212, 124}, {128, 212}}));
    c.fill(head, fur);
    auto cheeks = unite(ellipse(Vec{92, 172}, 40, 26, 0.55f), ellipse(Vec{164, 172}, 40, 26, -0.55f));
    // The cheeks reach below the head's edge; the intersection paints only the part inside it.
    c.fill(intersect(cheeks, head), cream);
    eyes(c, 134, 36, 9);
    c.fill(circle(Vec{128, 196}, 9), kInk);
    catMouth(c, 204);
}

void frog(Canvas& c) {
    backdrop(c, hex(0xCDEBFF), hex(0x8FD0FF), 6);
    auto skin = hex(0x7BD36A), dark = hex(0x2F6B2A);
    c.fill(circle(Vec{84, 86}, 34), skin);
    c.fill(circle(Vec{172, 86}, 34), skin);
    c.fill(ellipse(Vec{128, 152}, 98, 68), skin);
    c.fill(ellipse(Vec{128, 176}, 70, 34), hex(0xB8EC9E));
    // Both pupils shift 2 to the right and both glints 2 to the left, so the eyes look the same
    // way instead of mirroring each other.
    for (float x : {84.0f, 172.0f}) {
        c.fill(circle(Vec{x, 86}, 22), kWhite);
        c.fill(circle(Vec{x + 2, 89}, 11), kInk);
        c.fill(circle(Vec{x - 2, 84}, 4), kWhite);
    }
    c.fill(arc(Vec{128, 128}, 56, 0.3f * kPi, 0.7f * kPi, 6), dark);
    blush(c, 160, 70, 14);
    c.fill(circle(Vec{118, 136}, 3), dark);
    c.fill(circle(Vec{138, 136}, 3), dark);
}

void penguin(Canvas& c) {
    backdrop(c, hex(0xE3F5FF), hex(0xB0E0F8), 7);
    auto navy = hex(0x2F3E66);
    auto head = circle(Vec{128, 138}, 90);
    c.fill(head, navy);
    // The two circles reach up to y 104 but cross at about 113.5 on the middle line, which leaves
    // a navy point dipping into the white.
    auto face = unite(unite(circle(Vec{100, 150}, 46), circle(Vec{156, 150}, 46)), ellipse(Vec{128, 176}, 68, 48));
    c.fill(intersect(face, head), hex(0xFFFFFF));
    eyes(c, 142, 30, 9);
    blush(c, 168, 54, 12);
    c.fill(ellipse(Vec{128, 168}, 17, 10), hex(0xFFA53B));
    c.fill(segment(Vec{114, 168}, Vec{142, 168}, 2), hex(0xD9822A));
    c.fill(circle(Vec{96, 84}, 10), hex(0xFFFFFF, 0.16f));
}

void chick(Canvas& c) {
    backdrop(c, hex(0xDDF7E8), hex(0xA8EBC8), 8);
    auto feather = hex(0xFFD84D);
    c.fill(ellipse(Vec{118, 52}, 8, 18, -0.5f), feather);
    c.fill(ellipse(Vec{132, 46}, 8, 20, 0.1f), feather);
    c.fill(ellipse(Vec{146, 54}, 7, 16, 0.6f), feather);
    c.fill(circle(Vec{128, 142}, 88), feather);
    c.fill(ellipse(Vec{62, 176}, 22, 34, 0.5f), hex(0xF7C534));
    c.fill(ellipse(Vec{194, 176}, 22, 34, -0.5f), hex(0xF7C534));
    eyes(c, 132, 32, 10);
    blush(c, 156, 56, 13);
    c.fill(polygon({{114, 152}, {128, 142}, {142, 152}, {128, 168}}), hex(0xFF8A3D));
    // The round ends add 1 on each side, so a line from 115 to 141 just reaches the beak's corners
    // at 114 and 142.
    c.fill(segment(Vec{115, 152}, Vec{141, 152}, 2), hex(0xD96A22));
}

void pig(Canvas& c) {
    backdrop(c, hex(0xFFF4C8), hex(0xFFE07A), 9);
    auto skin = hex(0xFFB3C1), deep = hex(0xFF8FA6);
    pointedEars(c, {{56, 56}, {106, 70}, {66, 114}}, {{64, 66}, {96, 74}, {70, 100}}, deep, hex(0xFF7A95));
    c.fill(ellipse(Vec{128, 144}, 90, 80), skin);
    eyes(c, 126, 38, 9);
    blush(c, 158, 60, 14);
    c.fill(ellipse(Vec{128, 164}, 34, 23), deep);
    c.fill(ellipse(Vec{117, 164}, 5, 8), hex(0xC2566F));
    c.fill(ellipse(Vec{139, 164}, 5, 8), hex(0xC2566F));
    // The mouth's ends lie at about y 189.6; less half the stroke that is 187.6, just clear of the
    // snout's lower edge at 187.
    smile(c, Vec{128, 182}, 12, 4);
}

void koala(Canvas& c) {
    backdrop(c, hex(0xFFD6C9), hex(0xFF9E85), 10);
    auto fur = hex(0xA9B4C2), fluff = hex(0xF1E9F0);
    for (Vec ear : {Vec{56, 96}, Vec{200, 96}}) {
        c.fill(circle(ear, 42), fur);
        c.fill(circle(ear, 25), fluff);
    }
    c.fill(ellipse(Vec{128, 146}, 84, 78), fur);
    eyes(c, 134, 40, 9);
    blush(c, 166, 58, 12);
    c.fill(ellipse(Vec{128, 162}, 18, 26), hex(0x4A4458));
    c.fill(ellipse(Vec{123, 150}, 5, 8), hex(0xFFFFFF, 0.3f));
    smile(c, Vec{128, 184}, 9, 3.5f);
}

void monkey(Canvas& c) {
    backdrop(c, hex(0xFFEDB8), hex(0xFFD166), 11);
    auto fur = hex(0x9C6B4E), face = hex(0xF5CFA8);
    for (Vec ear : {Vec{46, 140}, Vec{210, 140}}) {
        c.fill(circle(ear, 28), fur);
        c.fill(circle(ear, 16), face);
    }
    c.fill(circle(Vec{128, 138}, 84), fur);
    c.fill(polygon({{112, 58}, {128, 40}, {132, 60}}), fur);
    auto mask = unite(unite(circle(Vec{104, 126}, 35), circle(Vec{152, 126}, 35)), ellipse(Vec{128, 170}, 60, 44));
    c.fill(mask, face);
    // A spread of 24 puts the eyes on the centres of the mask's circles, x 104 and 152; move them
    // together.
    eyes(c, 126, 24, 9);
    c.fill(circle(Vec{121, 154}, 3), hex(0x6E4A35));
    c.fill(circle(Vec{135, 154}, 3), hex(0x6E4A35));
    smile(c, Vec{128, 160}, 26, 5, hex(0x6E4A35));
    blush(c, 168, 48, 11);
}

}  // namespace

bool makeAvatars(const std::filesystem::path& pictures) {
    using Draw = void (*)(Canvas&);
    // A face's place here is its file number, so inserting one in the middle renumbers the
    // pictures after it. The seeds passed to backdrop follow the same numbers.
    const std::array<Draw, 12> faces{standBy, cat, bear, bunny, panda, fox, frog, penguin, chick, pig, koala, monkey};
    bool ok = true;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        Canvas canvas(kSize, kSize);
        faces[i](canvas);
        std::string name = (i < 10 ? "0" : "") + std::to_string(i) + ".png";
        // Saving comes before `&& ok`: the other way round, one failure would skip the remaining
        // files.
        ok = canvas.savePng(pictures / "avatar" / name) && ok;
    }
    return ok;
}

}  // namespace qa::tools
