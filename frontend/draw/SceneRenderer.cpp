/*
 * Draws a frame from the placed objects of the interaction's layout. draw() stores the view and
 * time that the other methods read, resets what the last frame recorded about fields, paints the
 * backdrop and then walks the objects from the first visible one. drawObject() culls, sets the
 * clip and picks the drawing method; text goes through fitted() for its size and line breaks and
 * drawLines() for its position. The canvas clip is shared state, so a method that narrows it has
 * to put it back for whatever is drawn next.
 */
#include "frontend/draw/SceneRenderer.h"

#include "frontend/draw/Palette.h"
#include "frontend/model/HitTest.h"
#include "platform/core/SceneObject.h"

#include <cmath>

namespace qa::frontend {
namespace {

// Rounds first, then clamps, so a factor above 1 saturates instead of wrapping: 255 by 0.5 gives
// 128, 200 by 2 gives 255.
std::uint8_t scaled(std::uint8_t value, float by) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(static_cast<float>(value) * by), 0L, 255L));
}

Color withAlpha(Color c, float alpha) { return Color{c.r, c.g, c.b, scaled(c.a, alpha)}; }

// Moves each colour channel the fraction t of the way and keeps the alpha of c: 200 toward 0 at
// 0.14 gives 172. Nothing is clamped, so t must lie between 0 and 1.
Color mix(Color c, Color toward, float t) {
    auto m = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(
            std::lround(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t));
    };
    return Color{m(c.r, toward.r), m(c.g, toward.g), m(c.b, toward.b), c.a};
}

// One reference unit of slack on either side length absorbs rounding in the layout.
bool coversScreen(const Box& box, Orientation orientation) {
    auto screen = Box::reference(orientation);
    return box.w >= screen.w - 1 && box.h >= screen.h - 1;
}

// A shown full-screen panel of one solid colour hides everything drawn before it, so a frame
// starts at the last such panel: a screen over the room does not pay for the room underneath.
std::size_t firstVisible(const std::vector<Placed>& objects, Orientation orientation) {
    // Walks from the top object down; the test-then-decrement form lets the unsigned index reach 0
    // and stop there.
    for (std::size_t i = objects.size(); i-- > 0;) {
        const auto& p = objects[i];
        const auto& image = p.object->image;
        bool solid = image && !image->picture && image->color.a == 255 && image->radius <= 0 && p.alpha >= 1;
        // A clip wider than 1e6 stands for no clip. A panel with a real clip is passed over, as it
        // might leave part of the screen uncovered.
        bool whole = p.box.x <= 0.5f && p.box.y <= 0.5f && coversScreen(p.box, orientation) && p.clip.w > 1e6f;
        if (solid && whole) return i;
    }
    return 0;
}

}  // namespace

// At least one pixel, so a tiny window does not ask for a font of size 0.
int SceneRenderer::pixels(float referenceSize) const {
    return std::max(1, static_cast<int>(std::lround(px(referenceSize))));
}

Box SceneRenderer::clipOf(const Placed& placed) const {
    auto viewport = view_.viewport();
    // An unbounded clip is replaced by the viewport directly; any other is converted to pixels and
    // cut to the viewport, which keeps objects off the bars.
    if (placed.clip.w > 1e6f) return viewport;
    return viewport.intersect(view_.toOutput(placed.clip));
}

void SceneRenderer::draw(Interaction& ui, const Letterbox& view, std::uint32_t millis) {
    view_ = view;
    millis_ = millis;
    // The caret box and field layouts describe one frame. Clearing them here keeps caretBox() and
    // caretAt() from answering for a field that is no longer drawn.
    caret_ = Box{};
    fieldLayouts_.clear();
    auto viewport = view.viewport();
    // An offset under half a pixel is treated as rounding, not as a bar.
    bool bars = viewport.x >= 0.5f || viewport.y >= 0.5f;
    canvas_.clear(bars ? palette::bars : palette::cream);
    if (bars) canvas_.fillRect(viewport, palette::cream);

    const auto& objects = ui.placement().objects();
    for (auto i = firstVisible(objects, view.orientation); i < objects.size(); ++i) drawObject(ui, objects[i]);
    // The last object left its own clip behind; the open list may reach beyond it, so the clip is
    // widened to the viewport first.
    canvas_.clip(viewport);
    drawOpenList(ui);
    canvas_.clip(Box::unbounded());
    canvas_.endFrame();
}

void SceneRenderer::drawObject(Interaction& ui, const Placed& placed) {
    Visit v{placed, view_.toOutput(placed.box), placed.alpha};
    auto clip = clipOf(placed);
    // Invisible objects and those wholly outside their clip stop here, before any text is fitted
    // or picture loaded for them.
    if (v.alpha <= 0 || clip.empty() || v.box.intersect(clip).empty()) return;
    canvas_.clip(clip);
    auto& o = *placed.object;
    // The image is painted first because it is the background of the control or label. After it,
    // one branch at most runs: input, then drop-down, then toggle, then plain label.
    if (o.image) drawImage(ui, v);
    if (o.input) {
        drawInput(ui, v);
    } else if (o.dropdown) {
        drawDropdown(ui, v);
    } else if (o.toggle) {
        drawToggle(v);
    } else if (o.label) {
        auto& l = *o.label;
        drawText(l.text, v.box, TextStyle{l.size, l.color, l.align, l.bold, true, l.maxLines}, v.alpha);
    }
}

// A control's image shows its state: lighter under the mouse, darker while pressed, faded
// while it refuses taps.
void SceneRenderer::drawImage(Interaction& ui, const Visit& v) {
    auto& o = *v.placed.object;
    auto& image = *o.image;
    float alpha = v.alpha;
    Color color = image.color;
    if (hasControl(o)) {
        // Refusing taps is tested first, so a disabled control shows neither the pressed nor the
        // hovered look.
        if (!acceptsTaps(o))
            alpha *= 0.5f;
        else if (ui.pressed() == &o)
            color = mix(color, Color{0, 0, 0, 255}, 0.14f);
        else if (ui.hovered() == &o)
            color = mix(color, palette::white, 0.12f);
    }
    color.a = scaled(color.a, alpha);
    float radius = px(image.radius);
    // A false result means there is no texture to show, and the code falls through to a plain
    // panel in the same colour.
    if (image.picture && canvas_.pictureRounded(image.picture, v.box, radius, color)) return;
    // Rounded panels float a little above what is under them; full-screen backdrops do not.
    if (image.radius > 0 && color.a >= 150 && !coversScreen(v.placed.box, view_.orientation)) {
        // The lift is 5% of the shorter side, kept between 2 and 10 units: a 200 by 60 panel gets
        // 3, so its shadow drops 1.8 units and is softened over 6.6.
        float lift = std::clamp(std::min(v.placed.box.w, v.placed.box.h) * 0.05f, 2.0f, 10.0f);
        Box shade = v.box;
        shade.y += px(lift * 0.6f);
        Color tone = palette::shadow;
        // Taken from the already faded panel colour, so the shadow fades with it: alpha 255 gives
        // 56.
        tone.a = scaled(color.a, 0.22f);
        canvas_.shadow(shade, radius + px(lift), px(lift * 2.2f), tone, color.a == 255);
    }
    canvas_.fillRounded(v.box, radius, color);
}

void SceneRenderer::drawText(const std::string& text, const Box& box, const TextStyle& style, float alpha) {
    if (text.empty() || !canvas_.hasFonts()) return;
    int size = pixels(style.size);
    // Unwrapped text skips fitting and keeps its full size however wide it is; the caller's clip
    // cuts what sticks out.
    if (!style.wrap || box.w <= 0) {
        FittedText one;
        one.pixels = size;
        one.lines = {text};
        one.height = static_cast<float>(canvas_.height(size, style.bold));
        drawLines(one, box, style, alpha);
        return;
    }
    drawLines(fitted(text, size, style.bold, box, style.maxLines), box, style, alpha);
}

// Lines centred as a block on the box's middle, each aligned within its width.
void SceneRenderer::drawLines(const FittedText& fit, const Box& box, const TextStyle& style, float alpha) {
    int skip = canvas_.lineSkip(fit.pixels, style.bold);
    // Positions are rounded to whole pixels so rendered glyphs are not resampled; the line skip is
    // an integer, so later lines stay on whole pixels too.
    float y = std::round(box.y + (box.h - fit.height) / 2);
    auto color = withAlpha(style.color, alpha);
    for (auto& line : fit.lines) {
        if (!line.empty()) {
            float w = canvas_.lineWidth(line, fit.pixels, style.bold);
            float x = style.align == Align::Left    ? box.x
                      : style.align == Align::Right ? box.right() - w
                                                    : box.x + (box.w - w) / 2;
            canvas_.text(line, fit.pixels, style.bold, Point{std::round(x), y}, color);
        }
        // Outside the test above, so an empty line still takes up its height.
        y += static_cast<float>(skip);
    }
}

// Fitting a long text wraps it at several sizes; a screen shows the same texts frame after
// frame, so the result is kept until the cache fills (a window being resized), then made anew.
const FittedText& SceneRenderer::fitted(const std::string& text, int pixels, bool bold, const Box& box, int maxLines) {
    constexpr std::size_t kMostFits = 1024;
    // The key holds the box size in whole pixels and the fit below uses the floored size, so boxes
    // 100.2 and 100.9 wide share one result.
    FitKey key{text, pixels, bold, static_cast<int>(box.w), static_cast<int>(box.h), maxLines};
    if (auto it = fits_.find(key); it != fits_.end()) return it->second;
    // Clearing ends the life of references returned earlier, so a result must not be held across
    // another call to fitted().
    if (fits_.size() >= kMostFits) fits_.clear();
    TextMeasures measures{[this](std::string_view t, int p, bool b) { return canvas_.measure(t, p, b); },
                          [this](int p, bool b) { return canvas_.lineSkip(p, b); },
                          [this](int p, bool b) { return canvas_.height(p, b); }};
    auto fit = fitText(text, std::floor(box.w), std::floor(box.h), pixels, bold, maxLines, measures);
    return fits_.emplace(std::move(key), std::move(fit)).first->second;
}

}  // namespace qa::frontend
