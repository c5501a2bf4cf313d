#pragma once
// The page's canvas: the scene drawn with the browser's 2D canvas on the page's one <canvas>,
// text in the browser's own fonts (its CJK and emoji faces included), pictures as browser
// images: built-in ones loaded from the page's assets folder by their file, received ones
// uploaded from their pixels.
//
// A frame's drawing is written into a list of numbered commands and handed to the page in one
// call at its end; a frame whose list, and canvas size, are those of the frame before is not
// drawn again, since the canvas still shows it. Drawn lines of text and blurred shadows are
// pictures the page makes once and keeps by a number, so a frame's list holds no text; they,
// measured widths and line breaks are dropped after a while unused. Main thread; the browser's
// side lives in the page's `qaCanvas` object.

#include "frontend/draw/Canvas.h"
#include "frontend/model/TextKey.h"

#include <cstdint>
#include <unordered_map>

namespace qa::frontend {

class BrowserCanvas final : public Canvas {
public:
    BrowserCanvas();

    // The canvas's size in pixels for the frame about to be drawn: a resized canvas is blank.
    void beginFrame(int width, int height);

    void clear(Color color) override;
    void fillRect(const Box& box, Color color) override;
    void fillRounded(const Box& box, float radius, Color color) override;
    bool pictureRounded(const PictureRef& picture, const Box& box, float radius, Color tint) override;
    // `hollow` leaves out the shape less its radius at the sides and half its softness at the top
    // and bottom, which the opaque panel drawn over it covers.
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

    // Hands the frame to the page (or not, when nothing changed) and ages the caches.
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
        bool ready;
    };
    // A picture the page made (a line of text, a shadow), by its number.
    struct Made {
        int handle;
        std::uint64_t used;
    };
    struct LineKey {
        TextKey text;  // its width is unused
        std::uint32_t rgba;
        bool operator==(const LineKey&) const = default;
    };
    struct LineKeyHash {
        std::size_t operator()(const LineKey& k) const { return TextKeyHash{}(k.text) ^ (std::size_t{k.rgba} << 3); }
    };
    // The shape in whole pixels and its packed colour; the first one seen of a key is blurred.
    struct ShadowKey {
        int w, h, radius, softness;
        std::uint32_t rgba;
        bool operator==(const ShadowKey&) const = default;
    };
    struct ShadowKeyHash {
        std::size_t operator()(const ShadowKey& k) const {
            return std::hash<std::uint64_t>{}((std::uint64_t(k.w) << 48) ^ (std::uint64_t(k.h) << 32) ^
                                              (std::uint64_t(k.radius) << 20) ^ (std::uint64_t(k.softness) << 12) ^
                                              k.rgba);
        }
    };

    int imageFor(const PictureRef& picture);
    bool imageReady(Image& image);
    void put(std::initializer_list<float> numbers);
    void putWords(std::initializer_list<std::uint32_t> words);
    void age();

    std::unordered_map<Key, Measured, KeyHash> widths_;
    std::unordered_map<Key, Wrapped, KeyHash> wraps_;
    std::unordered_map<const Picture*, Image> images_;
    std::unordered_map<LineKey, Made, LineKeyHash> lines_;
    std::unordered_map<ShadowKey, Made, ShadowKeyHash> shadows_;
    std::unordered_map<int, int> lineSkips_;       // by pixels * 2 + bold
    std::vector<std::uint32_t> commands_, shown_;  // this frame's, and the last one handed over
    Box clip_ = Box::unbounded();
    std::uint64_t frame_ = 0;
    int nextHandle_ = 1;
};

}  // namespace qa::frontend
