#pragma once
// What the scene renderer draws with, in output pixels: the small core each platform supplies
// (SdlCanvas.cpp on the desktop, frontend/web/BrowserCanvas.cpp in the page). Shapes are
// rounded rectangles with soft edges and shadows, round-capped lines and pictures cut to a
// rounded shape; text is drawn a line at a time with the platform's fonts (CJK and emoji
// included) and measured the same way it is drawn. Main thread.

#include "frontend/model/Geometry.h"
#include "platform/core/Components.h"
#include "platform/core/Picture.h"

#include <string>
#include <string_view>
#include <vector>

namespace qa::frontend {

class Canvas {
public:
    virtual ~Canvas() = default;

    // The whole output in one colour, and the clip removed.
    virtual void clear(Color color) = 0;
    virtual void fillRect(const Box& box, Color color) = 0;
    virtual void fillRounded(const Box& box, float radius, Color color) = 0;
    // `picture` stretched over the box, cut to its rounded shape and tinted by `tint`; false
    // when it cannot be shown (yet), and nothing is drawn.
    virtual bool pictureRounded(const PictureRef& picture, const Box& box, float radius, Color tint) = 0;
    // A blurred copy of the shape, `softness` pixels wide at its edge; `hollow` leaves out the
    // middle, for a shadow under an opaque panel that hides it anyway.
    virtual void shadow(const Box& box, float radius, float softness, Color color, bool hollow) = 0;
    virtual void line(Point from, Point to, float width, Color color) = 0;
    // Clips what follows to `box` (whole pixels); an unbounded box clears the clip.
    virtual void clip(const Box& box) = 0;

    virtual bool hasFonts() const = 0;
    virtual float measure(std::string_view text, int pixels, bool bold) = 0;
    virtual int lineSkip(int pixels, bool bold) = 0;
    virtual int height(int pixels, bool bold) = 0;
    virtual const std::vector<std::string>& wrap(const std::string& text, int pixels, bool bold, float maxWidth) = 0;
    // The width one drawn line takes, which may differ from `measure` by rounding.
    virtual float lineWidth(const std::string& line, int pixels, bool bold) = 0;
    // One line with its top left corner at `at`.
    virtual void text(const std::string& line, int pixels, bool bold, Point at, Color color) = 0;

    // Called once per drawn frame: ages the platform's caches.
    virtual void endFrame() = 0;
};

}  // namespace qa::frontend
