#pragma once
// How a text sits in its box. A text first tries its own size; when its lines do not fit the
// box it shrinks, down to half its size; what still does not fit is cut after the last line
// that fits, ending in "…". A text with a line limit (a name, a signature) is cut at its own
// size instead: shrunk, it would be unreadable on a phone. So no text is ever drawn outside
// its box, and a text that must be read whole (an answer, a question) is shrunk rather than
// cut. The same rules decide what the window draws and what the layout test checks; the
// font's measures are passed in, in output pixels, so the rules need no window.

#include "frontend/model/Geometry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qa {
class SceneObject;
}

namespace qa::frontend {

struct TextMeasures {
    std::function<float(std::string_view text, int pixels, bool bold)> width;
    std::function<int(int pixels, bool bold)> lineSkip;  // from one baseline to the next
    std::function<int(int pixels, bool bold)> height;    // of one line
};

struct FittedText {
    std::vector<std::string> lines;
    int pixels = 0;
    float width = 0;   // of the widest line
    float height = 0;  // from the top of the first line to the bottom of the last
    bool shrunk = false;
    bool cut = false;
};

// The smallest size a text of `pixels` may shrink to.
int smallestPixels(int pixels);

// `maxLines` 0: as many lines as the box holds.
FittedText fitText(std::string_view text, float width, float height, int pixels, bool bold, int maxLines,
                   const TextMeasures& measures);

// The last lines of `text` wrapped at `pixels`, as many as `height` holds: a multi-line field
// too full even at its smallest size keeps its newest text in view.
FittedText lastLines(std::string_view text, float width, float height, int pixels, bool bold,
                     const TextMeasures& measures);

// Reference units between a field's edge and its text.
inline constexpr float kFieldInset = 14;
// The size of the remaining-characters line at the bottom of a multi-line field with a limit.
inline constexpr float kCounterSize = 26;
// The height of that line.
inline constexpr float kCounterLine = kCounterSize * 1.5f;

// Where an object's own text is drawn inside its box `box` (in the same units, `scale` of
// them per reference unit): after a toggle's mark, inside a field's inset and above its
// counter line, or the whole box.
Box textArea(const SceneObject& object, const Box& box, float scale);
// The counter line of a multi-line field with a limit, at the bottom right; empty otherwise.
Box counterArea(const SceneObject& object, const Box& box, float scale);
// "还可输入 37 字" for a multi-line field with a limit; empty otherwise.
std::string remainingText(const SceneObject& object);

}  // namespace qa::frontend
