#pragma once
// The page's canvas: the scene drawn with the browser's 2D canvas on the page's one <canvas>,
// text in the browser's own fonts (its CJK and emoji faces included), pictures as browser
// images: built-in ones loaded from the page's assets folder by their file, received ones
// uploaded from their pixels. Widths of measured texts and line breaks are cached by size and
// text and dropped after a while unused, like the desktop's. Main thread; the browser's side of
// the cache lives in the page's `qaCanvas` object.

#include "frontend/draw/Canvas.h"
#include "frontend/model/TextKey.h"

#include <cstdint>
#include <unordered_map>

namespace qa::frontend {

class BrowserCanvas final : public Canvas {
public:
    BrowserCanvas();

    void clear(Color color) override;
    void fillRect(const Box& box, Color color) override;
    void fillRounded(const Box& box, float radius, Color color) override;
    bool pictureRounded(const PictureRef& picture, const Box& box, float radius, Color tint) override;
    void shadow(const Box& box, float radius, float softness, Color color, bool hollow) override;
    void line(Point from, Point to, float width, Color color) override;
    void clip(const Box& box) override;

    bool hasFonts() const override { return true; }
    float measure(std::string_view text, int pixels, bool bold) override;
    int lineSkip(int pixels, bool bold) override;
    int height(int pixels, bool bold) override { return lineSkip(pixels, bold); }
    const std::vector<std::string>& wrap(const std::string& text, int pixels, bool bold, float maxWidth) override;
    float lineWidth(const std::string& line, int pixels, bool bold) override { return measure(line, pixels, bold); }
    void text(const std::string& line, int pixels, bool bold, Point at, Color color) override;

    void endFrame() override;

private:
    using Key = TextKey;
    using KeyHash = TextKeyHash;
    using Wrapped = WrappedText;
    struct Measured {
        float width;
        std::uint64_t used;
    };
    struct Image {
        std::weak_ptr<const Picture> picture;
        int handle;
    };

    int imageFor(const PictureRef& picture);

    std::unordered_map<Key, Measured, KeyHash> widths_;
    std::unordered_map<Key, Wrapped, KeyHash> wraps_;
    std::unordered_map<const Picture*, Image> images_;
    std::unordered_map<int, int> lineSkips_;  // by pixels * 2 + bold
    std::uint64_t frame_ = 0;
    int nextImage_ = 1;
};

}  // namespace qa::frontend
