// The looks of the controls that the scene describes only as data: input fields, toggles and
// drop-downs (with the open list). Part of SceneRenderer.
#include "frontend/draw/Palette.h"
#include "frontend/draw/SceneRenderer.h"
#include "frontend/model/HitTest.h"
#include "frontend/model/TextFit.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Utf8.h"

#include <cmath>

namespace qa::frontend {
namespace {

// Length of one blink phase: the caret is shown for 530 ms, then hidden for 530 ms.
constexpr std::uint32_t kCaretBlinkMillis = 530;

// Multiplies the colour's own alpha, so a translucent colour stays in proportion: 80 at 0.5 gives
// 40. Clamping the factor keeps the result within a byte.
Color faded(Color c, float alpha) {
    c.a = static_cast<std::uint8_t>(std::lround(static_cast<float>(c.a) * std::clamp(alpha, 0.0f, 1.0f)));
    return c;
}

// Moves all four edges inward, so the size shrinks by twice the amount: 100 wide inset by 2 gives
// 96.
Box inset(const Box& b, float by) { return Box{b.x + by, b.y + by, b.w - 2 * by, b.h - 2 * by}; }

float startX(const Box& inner, float width, Align align) {
    // With inner at x 10 and 100 wide, a 130 wide line starts at 110 - 130 = -20, and its
    // beginning falls outside the clip. Alignment plays no part then.
    if (width > inner.w) return inner.right() - width;  // too long: keep its end in view
    if (align == Align::Left) return inner.x;
    if (align == Align::Right) return inner.right() - width;
    return inner.x + (inner.w - width) / 2;
}

}  // namespace

// The height is in reference units, as label sizes are; conversion to pixels comes later. Without
// a label the size is 45% of the height within 18 to 28, so a 50 unit field gets 22.5.
SceneRenderer::TextStyle SceneRenderer::fieldStyle(const SceneObject& o, float height) const {
    if (o.label) return TextStyle{o.label->size, o.label->color, o.label->align, o.label->bold, true};
    return TextStyle{std::clamp(height * 0.45f, 18.0f, 28.0f), palette::ink, Align::Left, false, true};
}

void SceneRenderer::drawFieldBox(const Box& box, bool focused, float alpha) {
    // Capped at half the height so that a low box ends in half circles.
    float radius = std::min(px(12), box.h / 2);
    Box shade = box;
    shade.y += px(2);
    canvas_.shadow(shade, radius + px(2), px(6), faded(palette::shadow, 0.12f * alpha), alpha >= 1);
    canvas_.fillRounded(box, radius, faded(focused ? palette::teal : palette::border, alpha));
    // The border is what remains visible of the fill beneath. Its width is also taken off the
    // radius, so inner and outer corners share a centre.
    canvas_.fillRounded(inset(box, px(2)), radius - px(2), faded(palette::white, alpha));
}

void SceneRenderer::drawInput(Interaction& ui, const Visit& v) {
    auto& o = *v.placed.object;
    auto& field = *o.input;
    bool focused = ui.focused() == &o;
    if (!o.image) drawFieldBox(v.box, focused, v.alpha);
    auto style = fieldStyle(o, v.placed.box.h);
    static const std::string none;
    // The composition belongs to the focused field; other fields must not show it.
    const std::string& composing = focused ? ui.compositionText() : none;
    bool empty = field.text.empty() && composing.empty();
    if (empty) style.color = palette::placeholder;
    // Without focus, or with nothing typed, the selection collapses to the end of the text, so
    // nothing is highlighted.
    auto selection = focused && !empty ? ui.selection() : Selection{field.text.size(), field.text.size()};
    // Holds references into the field and the interaction, so it is for use within this call. The
    // layout stored below copies its strings instead.
    FieldText shown{empty ? field.placeholder : field.text, composing, empty, focused, selection};

    Box inner = textArea(o, v.box, view_.scale);
    // Three units wider than the text area on both sides, so a caret standing at the very edge is
    // not cut off.
    canvas_.clip(clipOf(v.placed).intersect(Box{inner.x - px(3), v.box.y, inner.w + px(6), v.box.h}));
    int size = fieldPixels(shown, inner, style, field.multiline);
    // Kept under the object's address so that caretAt() can later match a point against exactly
    // what was drawn.
    auto& layout = fieldLayouts_[&o] = layOutField(shown, inner, style, size, field.multiline);
    drawFieldText(shown, layout, style, v.alpha);
    // Back to the object's own clip, as the counter has an area of its own that the text clip
    // could cut.
    canvas_.clip(clipOf(v.placed));
    drawCounter(o, v.box, v.alpha);
}

// A field's text shrinks to fit like a label's; when even the smallest size is too big, a
// one-line field keeps its caret in view and a multi-line one the caret's line.
int SceneRenderer::fieldPixels(const FieldText& f, const Box& inner, const TextStyle& style, bool multiline) {
    int size = pixels(style.size);
    // The composition counts toward the fit, so the text may shrink while it is being composed.
    // The text here is the placeholder when nothing is typed.
    auto whole = f.text + f.composing;
    if (whole.empty()) return size;
    auto& fit = fitted(whole, size, style.bold, inner, multiline ? 0 : 1);
    // A cut fit has lost part of the text, which an editable field cannot accept. It takes the
    // smallest size instead, and layOutField() scrolls the full text.
    return fit.cut ? smallestPixels(size) : fit.pixels;
}

// How many characters a multi-line field still takes, under its text.
void SceneRenderer::drawCounter(const SceneObject& field, const Box& box, float alpha) {
    auto text = remainingText(field);
    if (text.empty()) return;
    drawText(text, counterArea(field, box, view_.scale),
             TextStyle{kCounterSize, palette::placeholder, Align::Right, false}, alpha);
}

// The unfinished composition of the input method is shown at the caret, inside the text.
std::string SceneRenderer::FieldText::shown() const {
    if (composing.empty()) return text;
    // With text "abcd", caret 2 and composition "XY" this gives "abXYcd". The caret must not
    // exceed the text's length, or substr throws.
    return text.substr(0, selection.caret) + composing + text.substr(selection.caret);
}

// Where each line of the field's text goes, with the offset in the shown text it starts at.
// A multi-line field wraps from the top; a one-line field too long for its box slides so the
// caret stays in it.
SceneRenderer::FieldLayout SceneRenderer::layOutField(const FieldText& f, const Box& inner, const TextStyle& style,
                                                      int size, bool multiline) {
    FieldLayout layout{{}, size, style.bold, canvas_.height(size, style.bold), canvas_.lineSkip(size, style.bold)};
    auto whole = f.shown();
    // An offset in the shown text, after the composition: caret 2 with two composed bytes gives 4.
    // A placeholder has its caret at the start.
    std::size_t caret = f.placeholder ? 0 : f.selection.caret + f.composing.size();
    std::vector<std::string> lines = multiline ? canvas_.wrap(whole, size, style.bold, inner.w) : std::vector{whole};
    std::size_t at = 0, caretLine = 0;
    for (auto& line : lines) {
        // Wrapped lines come without offsets, so each is searched for from where the last one
        // ended. For "hello world" broken into "hello" and "world", the search resumes at 6 once
        // the space is skipped.
        auto found = line.empty() ? at : whole.find(line, at);
        if (found != std::string::npos) at = found;
        // The last line starting at or before the caret wins, so a caret at a line's first
        // character belongs to that line, not to the end of the one above.
        if (at <= caret) caretLine = layout.lines.size();
        layout.lines.push_back(FieldLine{at, line, 0, 0});
        at += line.size();
        while (at < whole.size() && (whole[at] == ' ' || whole[at] == '\t')) ++at;
        // Skips one newline, not a run of them: in "a\n\nb" the empty line gets offset 2 and "b"
        // gets 3.
        if (at < whole.size() && whole[at] == '\n') ++at;
    }
    float y = std::round(inner.y + (inner.h - static_cast<float>(layout.height)) / 2);
    if (multiline) {
        // Scrolls up by as much as the caret's line would stick out below. With a line skip of 20,
        // a height of 24 and a 60 high area, a caret on line index 3 ends at 84, so the text
        // starts 24 higher. If it fits, the text starts at the top.
        float caretBottom = inner.y + static_cast<float>(caretLine * layout.skip + layout.height);
        y = std::round(inner.y - std::max(0.0f, caretBottom - inner.bottom()));
    }
    for (auto& line : layout.lines) {
        float width = f.placeholder && !multiline ? 0 : canvas_.measure(line.text, size, style.bold);
        float x = startX(inner, width, style.align);
        if (&line == &layout.lines[caretLine] && width > inner.w) {
            // startX() showed the end of the long line. If that puts the caret left of the area,
            // the line slides right until the caret is on the left edge: x -20 and caret at 12
            // with inner x 10 gives x -2.
            float caretX = offsetX(line, caret - line.offset, layout);
            if (x + caretX < inner.x) x = inner.x - caretX;
        }
        line.x = std::round(x);
        line.y = y;
        y += static_cast<float>(layout.skip);
    }
    layout.caretLine = caretLine;
    layout.caret = caret;
    return layout;
}

// Measures the whole prefix instead of adding up characters, so kerning and mixed faces count. An
// offset past the line's end, such as in spaces dropped at a break, gives the end. Offsets are
// bytes and must fall between characters.
float SceneRenderer::offsetX(const FieldLine& line, std::size_t bytes, const FieldLayout& layout) {
    if (bytes == 0) return 0;
    if (bytes >= line.text.size()) return canvas_.measure(line.text, layout.pixels, layout.bold);
    return canvas_.measure(std::string_view(line.text).substr(0, bytes), layout.pixels, layout.bold);
}

// The part of a range of the shown text that lies on one line, in pixels from the line's left.
std::optional<std::pair<float, float>> SceneRenderer::span(const FieldLine& line, std::size_t from, std::size_t to,
                                                           const FieldLayout& layout) {
    // Clips the half-open range to the line: range 3 to 8 on a line "world" starting at 6 leaves 6
    // to 8, its first two letters. An empty overlap gives nothing, so callers draw nothing.
    auto start = std::max(from, line.offset), end = std::min(to, line.offset + line.text.size());
    if (start >= end) return std::nullopt;
    return std::pair{offsetX(line, start - line.offset, layout), offsetX(line, end - line.offset, layout)};
}

void SceneRenderer::drawFieldText(const FieldText& f, const FieldLayout& layout, const TextStyle& style, float alpha) {
    auto tint = faded(style.color, alpha);
    auto height = static_cast<float>(layout.height);
    // The composed bytes sit at the caret in the shown text. With no composition the range is
    // empty and no underline appears.
    std::size_t composeFrom = f.selection.caret, composeTo = composeFrom + f.composing.size();
    for (auto& line : layout.lines) {
        // Selection offsets refer to the text without the composition, so they would mark the
        // wrong characters while one is inserted. The highlight is painted before the text so that
        // it lies behind it.
        if (f.focused && !f.placeholder && f.composing.empty())
            if (auto s = span(line, f.selection.from(), f.selection.to(), layout))
                canvas_.fillRect(Box{line.x + s->first, line.y, s->second - s->first, height},
                                 faded(palette::selection, alpha));
        if (!line.text.empty()) canvas_.text(line.text, layout.pixels, style.bold, Point{line.x, line.y}, tint);
        if (auto s = span(line, composeFrom, composeTo, layout)) {
            float underline = line.y + height - px(3);
            canvas_.line(Point{line.x + s->first, underline}, Point{line.x + s->second, underline}, px(2),
                         faded(palette::coral, alpha));
        }
    }
    // Unfocused fields must not reach drawCaret(), which would overwrite the recorded caret box.
    if (!f.focused) return;
    // Relies on the layout having at least one line, so an empty field needs an empty line, not
    // none.
    auto& line = layout.lines[layout.caretLine];
    drawCaret(line.x + offsetX(line, layout.caret - line.offset, layout), line.y, layout.height);
}

std::size_t SceneRenderer::caretAt(const SceneObject& field, Point reference) {
    auto it = fieldLayouts_.find(&field);
    // Offsets come from the last layout, so a field that was culled or not yet drawn answers with
    // its text's end, and an object without an input with 0.
    if (it == fieldLayouts_.end() || !field.input) return field.input ? field.input->text.size() : 0;
    auto& layout = it->second;
    auto at = view_.toOutput(reference);
    // Picks the last line whose top is at or above the point. A point above the text uses the
    // first line, one below it the last.
    const FieldLine* line = &layout.lines.front();
    for (auto& l : layout.lines)
        if (at.y >= l.y) line = &l;
    std::size_t best = 0;
    float bestDistance = std::abs(line->x - at.x);
    for (std::size_t i = 0; i < line->text.size();) {
        // Steps by whole clusters, so the caret cannot land inside a character made of several
        // bytes or code points. On equal distance the earlier position is kept.
        i = utf8::nextCluster(line->text, i);
        float distance = std::abs(line->x + offsetX(*line, i, layout) - at.x);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // The shown text can be longer than the field's own, for example a placeholder over an empty
    // field, where the result must be 0.
    return std::min(line->offset + best, field.input->text.size());
}

void SceneRenderer::drawCaret(float x, float y, int height) {
    // Recorded before the blink test, so the input method's window keeps its place while the caret
    // is hidden.
    caret_ = Box{x, y, 1, static_cast<float>(height)};
    // Even phases show the caret: 0 to 529 ms visible, 530 to 1059 hidden.
    if ((millis_ / kCaretBlinkMillis) % 2 != 0) return;
    // Trims 18% at either end: a 50 pixel line gets a caret 32 pixels long.
    float inset = static_cast<float>(height) * 0.18f;
    canvas_.line(Point{x + px(1), y + inset}, Point{x + px(1), y + static_cast<float>(height) - inset}, px(2.5f),
                 palette::teal);
}

void SceneRenderer::drawToggle(const Visit& v) {
    auto& o = *v.placed.object;
    auto& toggle = *o.toggle;
    float alpha = v.alpha * (acceptsTaps(o) ? 1 : 0.5f);
    // The mark is 72% of the height but at most 34 units, so a tall toggle does not get a huge
    // one. Size and position are whole pixels to keep its edges crisp.
    float s = std::round(std::min(v.box.h * 0.72f, px(34)));
    Box mark{std::round(v.box.x + px(4)), std::round(v.box.y + (v.box.h - s) / 2), s, s};
    bool on = toggle.isOn();
    // A toggle in a group gets a round mark built from stacked fills: a ring colour, a white
    // middle and, when on, a teal dot. One without a group gets a box with a tick.
    if (!toggle.group.empty()) {
        canvas_.fillRounded(mark, s / 2, faded(on ? palette::teal : palette::border, alpha));
        canvas_.fillRounded(inset(mark, px(3)), s / 2, faded(palette::white, alpha));
        if (on) canvas_.fillRounded(inset(mark, s * 0.26f), s / 2, faded(palette::teal, alpha));
    } else if (on) {
        canvas_.fillRounded(mark, s * 0.28f, faded(palette::teal, alpha));
        // Places the tick's points as fractions of the mark, so it scales along: in a 20 pixel
        // mark, (0.26, 0.52) is 5.2 right and 10.4 down. The two strokes share their middle point
        // and so join.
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
    // The chosen option stays on one line at full size; the clip set below cuts a long one instead
    // of shrinking it.
    style.wrap = false;
    // The 40 units kept free on the right hold the arrow, whose centre is 22 from the edge and
    // which reaches 6 to either side.
    Box inner{v.box.x + px(kFieldInset), v.box.y, v.box.w - px(kFieldInset) - px(40), v.box.h};
    // A value outside the options, such as -1 or any value with an empty list, leaves the box
    // without text.
    bool valid = dropdown.value >= 0 && dropdown.value < static_cast<int>(dropdown.options.size());
    canvas_.clip(clipOf(v.placed).intersect(inner));
    if (valid) drawText(dropdown.options[static_cast<std::size_t>(dropdown.value)], inner, style, alpha);
    canvas_.clip(clipOf(v.placed));
    float cx = v.box.right() - px(22), cy = v.box.y + v.box.h / 2, d = px(6);
    // The sign turns the arrow over. Closed, the middle point lies 3 units below centre and the
    // ends 3 above, so it points down; open, it points up.
    float tip = open ? -d / 2 : d / 2;
    auto ink = faded(palette::ink, 0.7f * alpha);
    canvas_.line(Point{cx - d, cy - tip}, Point{cx, cy + tip}, px(2.5f), ink);
    canvas_.line(Point{cx, cy + tip}, Point{cx + d, cy - tip}, px(2.5f), ink);
}

void SceneRenderer::drawOpenList(Interaction& ui) {
    auto list = ui.openList();
    auto* object = ui.openDropdown();
    // Both are needed: the list gives the geometry, the object its options and style.
    if (!list || !object) return;
    auto* placed = ui.placement().find(object);
    // The list fades with its drop-down; if that is not among the placed objects, it is drawn at
    // full strength.
    float alpha = placed ? placed->alpha : 1;
    auto& dropdown = *object->dropdown;
    Box panel = view_.toOutput(list->panel);
    float radius = std::min(px(12), panel.h / 2);
    Box shade = panel;
    shade.y += px(5);
    canvas_.shadow(shade, radius + px(8), px(20), faded(palette::shadow, 0.28f * alpha), alpha >= 1);
    canvas_.fillRounded(panel, radius, faded(palette::border, alpha));
    canvas_.fillRounded(inset(panel, px(1.5f)), radius - px(1.5f), faded(palette::white, alpha));

    // Set after the shadow, which spreads beyond the panel and would be cut off by this clip.
    // draw() lifts it when this method returns.
    canvas_.clip(view_.viewport().intersect(panel));
    auto style = fieldStyle(*object, list->rowHeight);
    style.align = Align::Left;
    style.wrap = false;
    // Here i is an option index, not a position on screen, and covers just the rows scrolled into
    // view: first 10 with 5 rows draws options 10 to 14. The range must stay within the options,
    // as they are indexed unchecked.
    for (int i = list->first; i < list->first + list->rows; ++i) {
        Box row = view_.toOutput(list->row(i));
        // The chosen option is tested first, so it keeps its colour while highlighted.
        if (i == dropdown.value)
            canvas_.fillRounded(inset(row, px(4)), px(8), faded(Color{255, 214, 190, 255}, alpha));
        else if (i == ui.highlightedOption())
            canvas_.fillRounded(inset(row, px(4)), px(8), faded(palette::highlight, alpha));
        drawText(dropdown.options[static_cast<std::size_t>(i)], Box{row.x + px(16), row.y, row.w - px(32), row.h},
                 style, alpha);
    }
    // A scroll bar appears when some options are out of view. With 5 of 20 rows shown from option
    // 10, it covers a quarter of the panel starting halfway down, less 4 units at both ends.
    if (list->rows < list->count) {
        float share = static_cast<float>(list->rows) / static_cast<float>(list->count);
        float top = static_cast<float>(list->first) / static_cast<float>(list->count);
        Box bar{panel.right() - px(8), panel.y + panel.h * top + px(4), px(4), panel.h * share - px(8)};
        canvas_.fillRounded(bar, px(2), faded(palette::border, alpha));
    }
}

}  // namespace qa::frontend
