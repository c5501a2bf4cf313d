#pragma once
// Draws one frame of the scene: every placed object in tree order (images as pictures or
// rounded panels with soft shadows, labels wrapped in their rect, and the look of input
// fields, toggles and drop-downs), then the open drop-down list over everything. Reference
// units become pixels through the letterbox; text is rendered at the pixel size it is shown
// at, so it stays sharp in any window size.
//
// An input field or drop-down that also carries a label uses that label as the style of its
// own text (size, colour, alignment) instead of drawing it; a toggle draws its indicator at
// its left and its own label, if any, beside it. It draws through the platform's Canvas (not
// owned), the same way on every platform. Main thread.

#include "frontend/draw/Canvas.h"
#include "frontend/model/Interaction.h"
#include "frontend/model/Letterbox.h"
#include "frontend/model/TextFit.h"
#include "platform/core/Components.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qa::frontend {

class SceneRenderer {
public:
    explicit SceneRenderer(Canvas& canvas) : canvas_(canvas) {}

    void draw(Interaction& ui, const Letterbox& view, std::uint32_t millis);
    // Where the focused field's caret is, in pixels, for the input method's candidate window.
    const Box& caretBox() const { return caret_; }
    // The caret offset in a field's text nearest to a point (reference units), as the field was
    // drawn last; the text's end for a field not drawn.
    std::size_t caretAt(const SceneObject& field, Point reference);

private:
    struct TextStyle {
        float size;
        Color color;
        Align align;
        bool bold;
        bool wrap = true;
        int maxLines = 0;  // of a label: see TextFit
    };
    struct Visit {
        const Placed& placed;
        Box box;  // pixels
        float alpha;
    };

    void drawObject(Interaction& ui, const Placed& placed);
    void drawImage(Interaction& ui, const Visit& v);
    void drawText(const std::string& text, const Box& box, const TextStyle& style, float alpha);
    void drawInput(Interaction& ui, const Visit& v);
    // What an input field shows: its text and the input method's unfinished composition, or
    // its placeholder when both are empty.
    struct FieldText {
        const std::string& text;
        const std::string& composing;
        bool placeholder;
        bool focused;
        Selection selection;
        std::string shown() const;
    };
    // A field's text as drawn: lines with the offset each starts at in the shown text, and
    // their top left corners in pixels.
    struct FieldLine {
        std::size_t offset;
        std::string text;
        float x, y;
    };
    struct FieldLayout {
        std::vector<FieldLine> lines;
        int pixels;
        bool bold;
        int height, skip;
        std::size_t caretLine = 0, caret = 0;
    };
    int fieldPixels(const FieldText& field, const Box& inner, const TextStyle& style, bool multiline);
    FieldLayout layOutField(const FieldText& field, const Box& inner, const TextStyle& style, int size, bool multiline);
    void drawFieldText(const FieldText& field, const FieldLayout& layout, const TextStyle& style, float alpha);
    float offsetX(const FieldLine& line, std::size_t bytes, const FieldLayout& layout);
    std::optional<std::pair<float, float>> span(const FieldLine& line, std::size_t from, std::size_t to,
                                                const FieldLayout& layout);
    void drawLines(const FittedText& fitted, const Box& box, const TextStyle& style, float alpha);
    void drawCounter(const SceneObject& field, const Box& box, float alpha);
    void drawCaret(float x, float y, int height);
    const FittedText& fitted(const std::string& text, int pixels, bool bold, const Box& box, int maxLines);
    void drawToggle(const Visit& v);
    void drawDropdown(Interaction& ui, const Visit& v);
    void drawOpenList(Interaction& ui);
    void drawFieldBox(const Box& box, bool focused, float alpha);

    TextStyle fieldStyle(const SceneObject& object, float height) const;
    int pixels(float referenceSize) const;
    float px(float reference) const { return reference * view_.scale; }
    Box clipOf(const Placed& placed) const;

    struct FitKey {
        std::string text;
        int pixels;
        bool bold;
        int width, height, maxLines;
        bool operator<(const FitKey& o) const {
            return std::tie(text, pixels, bold, width, height, maxLines) <
                   std::tie(o.text, o.pixels, o.bold, o.width, o.height, o.maxLines);
        }
    };

    Canvas& canvas_;
    std::map<FitKey, FittedText> fits_;
    std::map<const SceneObject*, FieldLayout> fieldLayouts_;  // the fields of the last frame
    Letterbox view_;
    std::uint32_t millis_ = 0;
    Box caret_;
};

}  // namespace qa::frontend
