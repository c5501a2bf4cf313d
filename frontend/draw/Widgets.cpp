// The looks of the controls that the scene describes only as data: input fields, toggles and
// drop-downs (with the open list). Part of SceneRenderer.
#include "frontend/draw/Palette.h"
#include "frontend/draw/SceneRenderer.h"
#include "frontend/model/HitTest.h"
#include "frontend/model/TextFit.h"
#include "platform/core/SceneObject.h"

#include <cmath>

namespace qa::frontend {
namespace {

// The caret is shown for this long and then hidden for as long, a cycle of 1060 milliseconds.
constexpr std::uint32_t kCaretBlinkMillis = 530;

// Alpha is clamped first, so the product stays within a byte: 128 at 0.5 gives 64.
Color faded(Color c, float alpha) {
    c.a = static_cast<std::uint8_t>(std::lround(static_cast<float>(c.a) * std::clamp(alpha, 0.0f, 1.0f)));
    return c;
}

// Takes the margin off all four sides: 100 by 40 inset by 2 becomes 96 by 36.
Box inset(const Box& b, float by) { return Box{b.x + by, b.y + by, b.w - 2 * by, b.h - 2 * by}; }

float startX(const Box& inner, float width, Align align) {
    // A text 300 wide in a box from 10 to 210 starts at -90, so its end meets the right edge and
    // the clip hides its beginning. This overrides the alignment.
    if (width > inner.w) return inner.right() - width;  // too long: keep its end in view
    if (align == Align::Left) return inner.x;
    if (align == Align::Right) return inner.right() - width;
    return inner.x + (inner.w - width) / 2;
}

}  // namespace

// The height is in reference units, like a label's size. Without a label a field 50 high gets text
// of 22.5, while one of 80 is held to 28.
SceneRenderer::TextStyle SceneRenderer::fieldStyle(const SceneObject& o, float height) const {
    if (o.label) return TextStyle{o.label->size, o.label->color, o.label->align, o.label->bold, true};
    return TextStyle{std::clamp(height * 0.45f, 18.0f, 28.0f), palette::ink, Align::Left, false, true};
}

void SceneRenderer::drawFieldBox(const Box& box, bool focused, float alpha) {
    float radius = std::min(px(12), box.h / 2);
    Box shade = box;
    shade.y += px(2);
    canvas_.shadow(shade, radius + px(2), px(6), faded(palette::shadow, 0.12f * alpha), alpha >= 1);
    // The border is a full rounded box with a smaller white one on top, which leaves a rim of 2
    // units. The inner radius shrinks by the same 2 so the rim stays even around the corners.
    canvas_.fillRounded(box, radius, faded(focused ? palette::teal : palette::border, alpha));
    canvas_.fillRounded(inset(box, px(2)), radius - px(2), faded(palette::white, alpha));
}

void SceneRenderer::drawInput(Interaction& ui, const Visit& v) {
    auto& o = *v.placed.object;
    auto& field = *o.input;
    bool focused = ui.focused() == &o;
    if (!o.image) drawFieldBox(v.box, focused, v.alpha);
    auto style = fieldStyle(o, v.placed.box.h);
    // FieldText holds references, so the strings must outlive it; an unfocused field refers to
    // this lasting empty string.
    static const std::string none;
    const std::string& composing = focused ? ui.compositionText() : none;
    // The placeholder gives way as soon as a composition starts, even before any text is
    // committed.
    bool empty = field.text.empty() && composing.empty();
    if (empty) style.color = palette::placeholder;
    FieldText shown{empty ? field.placeholder : field.text, composing, empty, focused};

    Box inner = textArea(o, v.box, view_.scale);
    // Three extra units on each side leave room for the caret, which is drawn just past the end of
    // the text and would otherwise be cut at the edge.
    canvas_.clip(clipOf(v.placed).intersect(Box{inner.x - px(3), v.box.y, inner.w + px(6), v.box.h}));
    int size = fieldPixels(shown, inner, style, field.multiline);
    if (field.multiline)
        drawInputLines(shown, inner, style, size, v.alpha);
    else
        drawInputLine(shown, inner, style, size, v.alpha);
    // Widens the clip again, since the counter is not confined to the text area.
    canvas_.clip(clipOf(v.placed));
    drawCounter(o, v.box, v.alpha);
}

// A field's text shrinks to fit like a label's; when even the smallest size is too big, a
// one-line field keeps its end in view and a multi-line one its last lines.
int SceneRenderer::fieldPixels(const FieldText& f, const Box& inner, const TextStyle& style, bool multiline) {
    int size = pixels(style.size);
    // The composition counts toward the size, so the text shrinks while it is being composed and
    // not only once it is committed. A placeholder is fitted in the same way.
    auto whole = f.text + f.composing;
    if (whole.empty()) return size;
    // A limit of one line applies to a one-line field; 0 is passed for a multi-line one.
    auto& fit = fitted(whole, size, style.bold, inner, multiline ? 0 : 1);
    return fit.cut ? smallestPixels(size) : fit.pixels;
}

// How many characters a multi-line field still takes, under its text.
void SceneRenderer::drawCounter(const SceneObject& field, const Box& box, float alpha) {
    auto text = remainingText(field);
    // An empty text means there is no count to show.
    if (text.empty()) return;
    drawText(text, counterArea(field, box, view_.scale), TextStyle{kCounterSize, palette::placeholder, Align::Right, false},
             alpha);
}

void SceneRenderer::drawInputLine(const FieldText& f, const Box& inner, const TextStyle& style, int size, float alpha) {
    int height = canvas_.height(size, style.bold);
    float y = std::round(inner.y + (inner.h - static_cast<float>(height)) / 2);
    float textWidth = canvas_.measure(f.text, size, style.bold);
    float total = textWidth + canvas_.measure(f.composing, size, style.bold);
    // Text and composition are aligned as one piece. With x at 10, text 50 wide and composition 20
    // wide, the composition starts at 60 and the caret stands at 80.
    float x = std::round(startX(inner, total, style.align));
    if (!f.text.empty()) canvas_.text(f.text, size, style.bold, Point{x, y}, faded(style.color, alpha));
    drawComposition(f.composing, x + textWidth, y, style, size, alpha);
    // Over a placeholder the caret stands where typed text would begin: the left edge, the middle
    // or the right edge, depending on the alignment.
    float caretX = f.placeholder ? std::round(startX(inner, 0, style.align)) : x + total;
    if (f.focused) drawCaret(caretX, y, height);
}

// A multi-line field wraps its text from the top; when it grows past the box, the last lines
// stay in view.
void SceneRenderer::drawInputLines(const FieldText& f, const Box& inner, const TextStyle& style, int size, float alpha) {
    int skip = canvas_.lineSkip(size, style.bold);
    int height = canvas_.height(size, style.bold);
    auto lines = canvas_.wrap(f.text, size, style.bold, inner.w);
    // The last line adds its height rather than a full skip: three lines with a skip of 30 and a
    // height of 28 make 88. In a box 60 high the text then starts 28 above the top.
    float total = static_cast<float>((static_cast<int>(lines.size()) - 1) * skip + height);
    float y = std::round(inner.y - std::max(0.0f, total - inner.h));
    auto tint = faded(style.color, alpha);
    // These starting values place the caret when there are no lines.
    float lastX = inner.x, lastY = y;
    for (auto& line : lines) {
        float width = canvas_.measure(line, size, style.bold);
        float x = std::round(startX(inner, width, style.align));
        if (!line.empty()) canvas_.text(line, size, style.bold, Point{x, y}, tint);
        lastX = f.placeholder ? std::round(startX(inner, 0, style.align)) : x + width;
        lastY = y;
        y += static_cast<float>(skip);
    }
    // The composition continues from the end of the last line, and the caret follows it.
    drawComposition(f.composing, lastX, lastY, style, size, alpha);
    float caretX = lastX + canvas_.measure(f.composing, size, style.bold);
    if (f.focused) drawCaret(caretX, lastY, height);
}

void SceneRenderer::drawComposition(const std::string& composing, float x, float y, const TextStyle& style, int size,
                                    float alpha) {
    if (composing.empty()) return;
    // Composed text is drawn in ink whatever the field's own colour, and the coral underline marks
    // it as unfinished.
    auto tint = faded(palette::ink, alpha);
    float w = canvas_.lineWidth(composing, size, style.bold), h = static_cast<float>(canvas_.height(size, style.bold));
    canvas_.text(composing, size, style.bold, Point{x, y}, tint);
    float underline = y + h - px(3);
    canvas_.line(Point{x, underline}, Point{x + w, underline}, px(2), faded(palette::coral, alpha));
}

void SceneRenderer::drawCaret(float x, float y, int height) {
    // Stored before the blink test, so the input method still gets a position while the caret is
    // hidden.
    caret_ = Box{x, y, 1, static_cast<float>(height)};
    if ((millis_ / kCaretBlinkMillis) % 2 != 0) return;
    float inset = static_cast<float>(height) * 0.18f;
    canvas_.line(Point{x + px(1), y + inset}, Point{x + px(1), y + static_cast<float>(height) - inset}, px(2.5f),
                  palette::teal);
}

void SceneRenderer::drawToggle(const Visit& v) {
    auto& o = *v.placed.object;
    auto& toggle = *o.toggle;
    float alpha = v.alpha * (acceptsTaps(o) ? 1 : 0.5f);
    // The mark takes 72 percent of the height up to 34 units: at scale 1 a box 40 high gives 29
    // pixels and one of 60 gives 34.
    float s = std::round(std::min(v.box.h * 0.72f, px(34)));
    Box mark{std::round(v.box.x + px(4)), std::round(v.box.y + (v.box.h - s) / 2), s, s};
    bool on = toggle.isOn();
    // A toggle in a group looks like a radio button, a ring with a dot when on; one without a
    // group is a tick box.
    if (!toggle.group.empty()) {
        canvas_.fillRounded(mark, s / 2, faded(on ? palette::teal : palette::border, alpha));
        canvas_.fillRounded(inset(mark, px(3)), s / 2, faded(palette::white, alpha));
        if (on) canvas_.fillRounded(inset(mark, s * 0.26f), s / 2, faded(palette::teal, alpha));
    } else if (on) {
        canvas_.fillRounded(mark, s * 0.28f, faded(palette::teal, alpha));
        // Places points as fractions of the mark, so the tick scales with it. Its two strokes
        // share the point (0.43, 0.69), the lowest of the tick.
        auto at = [&](float fx, float fy) { return Point{mark.x + s * fx, mark.y + s * fy}; };
        auto white = faded(palette::white, alpha);
        canvas_.line(at(0.26f, 0.52f), at(0.43f, 0.69f), s * 0.13f, white);
        canvas_.line(at(0.43f, 0.69f), at(0.75f, 0.33f), s * 0.13f, white);
    } else {
        canvas_.fillRounded(mark, s * 0.28f, faded(palette::border, alpha));
        canvas_.fillRounded(inset(mark, px(3)), s * 0.28f - px(3), faded(palette::white, alpha));
    }
    if (o.label) {
        auto& l = *o.label;
        drawText(l.text, textArea(o, v.box, view_.scale), TextStyle{l.size, l.color, l.align, l.bold, true, l.maxLines},
                 alpha);
    }
}

void SceneRenderer::drawDropdown(Interaction& ui, const Visit& v) {
    auto& o = *v.placed.object;
    auto& dropdown = *o.dropdown;
    bool open = ui.openDropdown() == &o;
    float alpha = v.alpha * (acceptsTaps(o) ? 1 : 0.5f);
    if (!o.image) drawFieldBox(v.box, open, alpha);
    auto style = fieldStyle(o, v.placed.box.h);
    // The chosen option stays on one line at its set size, and the clip below cuts what does not
    // fit.
    style.wrap = false;
    // Keeps 40 units free on the right for the arrow, which spans 16 to 28 units from the edge.
    Box inner{v.box.x + px(kFieldInset), v.box.y, v.box.w - px(kFieldInset) - px(40), v.box.h};
    // A value outside the options, such as -1, leaves the field without text instead of indexing
    // past the list.
    bool valid = dropdown.value >= 0 && dropdown.value < static_cast<int>(dropdown.options.size());
    canvas_.clip(clipOf(v.placed).intersect(inner));
    if (valid) drawText(dropdown.options[static_cast<std::size_t>(dropdown.value)], inner, style, alpha);
    canvas_.clip(clipOf(v.placed));
    float cx = v.box.right() - px(22), cy = v.box.y + v.box.h / 2, d = px(6);
    // The sign turns the arrow: closed, its middle lies 3 units below the centre line and it
    // points down; open, it points up.
    float tip = open ? -d / 2 : d / 2;
    auto ink = faded(palette::ink, 0.7f * alpha);
    canvas_.line(Point{cx - d, cy - tip}, Point{cx, cy + tip}, px(2.5f), ink);
    canvas_.line(Point{cx, cy + tip}, Point{cx + d, cy - tip}, px(2.5f), ink);
}

void SceneRenderer::drawOpenList(Interaction& ui) {
    auto list = ui.openList();
    auto* object = ui.openDropdown();
    if (!list || !object) return;
    auto* placed = ui.placement().find(object);
    // The list fades with its drop-down, and counts as fully shown when that object has no
    // placement.
    float alpha = placed ? placed->alpha : 1;
    auto& dropdown = *object->dropdown;
    Box panel = view_.toOutput(list->panel);
    float radius = std::min(px(12), panel.h / 2);
    Box shade = panel;
    shade.y += px(5);
    canvas_.shadow(shade, radius + px(8), px(20), faded(palette::shadow, 0.28f * alpha), alpha >= 1);
    canvas_.fillRounded(panel, radius, faded(palette::border, alpha));
    canvas_.fillRounded(inset(panel, px(1.5f)), radius - px(1.5f), faded(palette::white, alpha));

    // Rows and their highlights are cut at the panel's edge.
    canvas_.clip(view_.viewport().intersect(panel));
    auto style = fieldStyle(*object, list->rowHeight);
    style.align = Align::Left;
    style.wrap = false;
    // With first at 3 and 5 rows, options 3 to 7 are drawn. The list's range must lie within the
    // options, since they are indexed without a check.
    for (int i = list->first; i < list->first + list->rows; ++i) {
        Box row = view_.toOutput(list->row(i));
        // The chosen option keeps its own colour even while it is the highlighted one.
        if (i == dropdown.value)
            canvas_.fillRounded(inset(row, px(4)), px(8), faded(Color{255, 214, 190, 255}, alpha));
        else if (i == ui.highlightedOption())
            canvas_.fillRounded(inset(row, px(4)), px(8), faded(palette::highlight, alpha));
        drawText(dropdown.options[static_cast<std::size_t>(i)], Box{row.x + px(16), row.y, row.w - px(32), row.h}, style,
                 alpha);
    }
    // The bar appears only when some options are out of view. With 5 of 20 rows from option 10 in
    // a panel 400 high at scale 1, it starts 204 down and is 92 long, which leaves 4 units free at
    // each end of its share.
    if (list->rows < list->count) {
        float share = static_cast<float>(list->rows) / static_cast<float>(list->count);
        float top = static_cast<float>(list->first) / static_cast<float>(list->count);
        Box bar{panel.right() - px(8), panel.y + panel.h * top + px(4), px(4), panel.h * share - px(8)};
        canvas_.fillRounded(bar, px(2), faded(palette::border, alpha));
    }
}

}  // namespace qa::frontend
