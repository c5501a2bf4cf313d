/*
 * Turns drawing calls into a flat list of 32-bit words and hands it to the page's script at the
 * end of the frame. A frame runs beginFrame, clear, the drawing calls, then endFrame, which
 * compares the list with the last one shown. Words must be written in the order the page reads
 * them, as nothing in the list marks their type. Lines, shadows and images are named in it by
 * handles, which the maps here assign and later give back through qa_canvas_drop.
 */
#include "frontend/web/BrowserCanvas.h"

#include "frontend/model/TextWrap.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qa::frontend {
namespace {

// A measured width, line break or made picture unused this many frames is dropped (a ticking
// countdown would otherwise pile them up).
constexpr std::uint64_t kKeepFrames = 300;

// The commands of a frame's list, each followed by its numbers; read by canvas.js.
enum Command : std::uint32_t { Size = 1, Clear, Rect, Rounded, Shadow, Line, Clip, NoClip, Text, Picture };

// Red goes in the top byte and alpha in the lowest: 255, 111, 97 with alpha 255 becomes
// 0xFF6F61FF.
std::uint32_t packed(Color c) {
    return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
           static_cast<std::uint32_t>(c.b) << 8 | c.a;
}

// clang-format off
EM_JS(void, qa_canvas_frame, (const std::uint32_t* commands, int count, int changed), {
    Module.qaCanvas.frame(HEAPU32, HEAPF32, commands >> 2, count, changed);
});
// UTF8ToString reads up to the terminating zero, so callers must pass a C string and not the data
// of a string_view.
EM_JS(float, qa_canvas_measure, (const char* text, int pixels, int bold), {
    return Module.qaCanvas.measure(UTF8ToString(text), pixels, bold);
});
EM_JS(int, qa_canvas_line_skip, (int pixels, int bold), { return Module.qaCanvas.lineSkip(pixels, bold); });
EM_JS(void, qa_canvas_make_line, (int handle, const char* text, int pixels, int bold, std::uint32_t rgba), {
    Module.qaCanvas.makeLine(handle, UTF8ToString(text), pixels, bold, rgba);
});
EM_JS(void, qa_canvas_make_shadow, (int handle, int w, int h, float radius, float softness, std::uint32_t rgba), {
    Module.qaCanvas.makeShadow(handle, w, h, radius, softness, rgba);
});
EM_JS(void, qa_canvas_image_file, (int handle, const char* file), { Module.qaCanvas.imageFile(handle, UTF8ToString(file)); });
// `subarray` is a view into the program's memory and not a copy, so the page may rely on it only
// during the call.
EM_JS(void, qa_canvas_image_pixels, (int handle, const std::uint8_t* rgba, int width, int height), {
    Module.qaCanvas.imagePixels(handle, HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(int, qa_canvas_image_ready, (int handle), { return Module.qaCanvas.imageReady(handle); });
// Lines of text, shadows and images share one numbering: a dropped number is never reused.
EM_JS(void, qa_canvas_drop, (int handle), { Module.qaCanvas.drop(handle); });
// clang-format on

}  // namespace

BrowserCanvas::BrowserCanvas() = default;

// Copies each float's bits so that it can share the list with integers: 1.5 is stored as
// 0x3FC00000, where a plain conversion would keep only 1.
void BrowserCanvas::put(std::initializer_list<float> numbers) {
    for (float n : numbers) {
        std::uint32_t word;
        std::memcpy(&word, &n, sizeof word);  // the page reads it back as a float
        commands_.push_back(word);
    }
}

void BrowserCanvas::putWords(std::initializer_list<std::uint32_t> words) { commands_.insert(commands_.end(), words); }

// The size leads the list, so a resize alone makes it differ from the last one and forces a
// redraw.
void BrowserCanvas::beginFrame(int width, int height) {
    commands_.clear();
    putWords({Size, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
}

// Forgets the clip without writing NoClip, so the page has to lift its own clip on Clear;
// otherwise clip() would skip a command that is still needed.
void BrowserCanvas::clear(Color color) {
    putWords({Clear, packed(color)});
    clip_ = Box::unbounded();
}

void BrowserCanvas::fillRect(const Box& b, Color color) {
    putWords({Rect});
    put({b.x, b.y, b.w, b.h});
    putWords({packed(color)});
}

void BrowserCanvas::fillRounded(const Box& b, float radius, Color color) {
    putWords({Rounded});
    put({b.x, b.y, b.w, b.h, radius});
    putWords({packed(color)});
}

void BrowserCanvas::shadow(const Box& b, float radius, float softness, Color color, bool hollow) {
    // Sizes are rounded for the key, so boxes 199.8 and 200.2 wide share one blurred picture,
    // while the command carries the exact box. `hollow` stays out of the key because it affects
    // only the command.
    ShadowKey key{static_cast<int>(std::lround(b.w)), static_cast<int>(std::lround(b.h)),
                  static_cast<int>(std::lround(radius)), static_cast<int>(std::lround(softness)), packed(color)};
    auto it = shadows_.find(key);
    if (it == shadows_.end()) {
        it = shadows_.emplace(key, Made{nextHandle_++, 0}).first;
        qa_canvas_make_shadow(it->second.handle, key.w, key.h, radius, softness, key.rgba);
    }
    it->second.used = frame_;
    putWords({Shadow, static_cast<std::uint32_t>(it->second.handle)});
    put({b.x, b.y, b.w, b.h, radius, softness});
    putWords({hollow ? 1u : 0u});
}

void BrowserCanvas::line(Point from, Point to, float width, Color color) {
    putWords({Line});
    put({from.x, from.y, to.x, to.y, width});
    putWords({packed(color)});
}

void BrowserCanvas::clip(const Box& b) {
    // Grows the box outwards to whole pixels: x 10.4 with width 20.2 ends at 30.6 and becomes x
    // 10, width 21. Widths above a million mean no clip.
    Box whole = b.w > 1e6f ? Box::unbounded()
                           : Box{std::floor(b.x), std::floor(b.y), std::ceil(b.right()) - std::floor(b.x),
                                 std::ceil(b.y + b.h) - std::floor(b.y)};
    // Repeating the current clip adds nothing to the list.
    if (whole == clip_) return;
    clip_ = whole;
    if (b.w > 1e6f) return putWords({NoClip});
    putWords({Clip});
    put({whole.x, whole.y, whole.w, whole.h});
}

float BrowserCanvas::measure(std::string_view text, int pixels, bool bold) {
    if (text.empty()) return 0;
    // The key owns a copy of the text, which also supplies the terminating zero the page needs.
    Key key{std::string(text), pixels, bold, 0};
    auto it = widths_.find(key);
    if (it == widths_.end())
        it = widths_.emplace(key, Measured{qa_canvas_measure(key.text.c_str(), pixels, bold), 0}).first;
    it->second.used = frame_;
    return it->second.width;
}

int BrowserCanvas::lineSkip(int pixels, bool bold) {
    int key = pixels * 2 + (bold ? 1 : 0);
    auto it = lineSkips_.find(key);
    if (it == lineSkips_.end()) it = lineSkips_.emplace(key, qa_canvas_line_skip(pixels, bold)).first;
    return it->second;
}

// The returned reference survives later insertions into the map, but age() may erase the entry, so
// don't keep it past endFrame().
const std::vector<std::string>& BrowserCanvas::wrap(const std::string& text, int pixels, bool bold, float maxWidth) {
    // The cap keeps a huge or infinite width within an int. Widths that round to the same pixel
    // share the breaks of the first one asked for.
    Key key{text, pixels, bold, static_cast<int>(std::lround(std::min(maxWidth, 1e8f)))};
    auto it = wraps_.find(key);
    if (it == wraps_.end()) {
        auto lines = wrapText(text, maxWidth, [&](std::string_view part) { return measure(part, pixels, bold); });
        it = wraps_.emplace(std::move(key), Wrapped{std::move(lines), 0}).first;
    }
    it->second.used = frame_;
    return it->second.lines;
}

void BrowserCanvas::text(const std::string& line, int pixels, bool bold, Point at, Color color) {
    // The colour belongs to the key because the page makes the line in that colour: one text in
    // two colours takes two handles.
    LineKey key{Key{line, pixels, bold, 0}, packed(color)};
    auto it = lines_.find(key);
    if (it == lines_.end()) {
        it = lines_.emplace(key, Made{nextHandle_++, 0}).first;
        qa_canvas_make_line(it->second.handle, line.c_str(), pixels, bold, key.rgba);
    }
    it->second.used = frame_;
    putWords({Text, static_cast<std::uint32_t>(it->second.handle)});
    put({at.x, at.y});
}

// Images are found by the picture's address, which a new picture may take over once the old one is
// freed. The expired weak pointer reveals that, and the new picture then gets its own handle.
int BrowserCanvas::imageFor(const PictureRef& picture) {
    auto it = images_.find(picture.get());
    if (it != images_.end() && !it->second.picture.expired()) return it->second.handle;
    if (it != images_.end()) qa_canvas_drop(it->second.handle);  // another picture had its place
    int handle = nextHandle_++;
    if (!picture->file.empty())
        qa_canvas_image_file(handle, picture->file.c_str());
    else
        qa_canvas_image_pixels(handle, picture->rgba.data(), picture->width, picture->height);
    images_[picture.get()] = Image{picture, handle, false};
    return handle;
}

// Asked of the page until the picture has loaded; a picture from pixels is ready at once.
bool BrowserCanvas::imageReady(Image& image) {
    if (!image.ready) image.ready = qa_canvas_image_ready(image.handle) != 0;
    return image.ready;
}

// Returns false, with nothing added to the list, for a missing or empty picture and while one is
// loading. The first call starts the load, so callers must ask again in later frames.
bool BrowserCanvas::pictureRounded(const PictureRef& picture, const Box& b, float radius, Color tint) {
    if (!picture || (picture->file.empty() && picture->rgba.empty())) return false;
    // Has to come before the lookup below, since `at` throws when the picture has no entry.
    int handle = imageFor(picture);
    if (!imageReady(images_.at(picture.get()))) return false;
    putWords({Picture, static_cast<std::uint32_t>(handle)});
    put({b.x, b.y, b.w, b.h, radius});
    putWords({packed(tint)});
    return true;
}

void BrowserCanvas::endFrame() {
    bool changed = commands_ != shown_;
    qa_canvas_frame(commands_.data(), static_cast<int>(commands_.size()), changed ? 1 : 0);
    // Keeps this frame's list for the next comparison and takes the older buffer for reuse;
    // beginFrame() empties it.
    if (changed) std::swap(commands_, shown_);
    ++frame_;
    if (frame_ % 60 == 0) age();
}

void BrowserCanvas::age() {
    // `used` never exceeds `frame_`, so the unsigned difference can't wrap. Ageing runs every 60
    // frames: an entry last used in frame 10 passes the check at 300 (290) and goes at 360 (350).
    auto stale = [&](const auto& e) { return frame_ - e.second.used > kKeepFrames; };
    std::erase_if(widths_, stale);
    std::erase_if(wraps_, stale);
    // Gives the handle back as its entry is erased. The list kept in `shown_` can't name it,
    // because the frame just ended stamped everything it drew.
    auto dropStale = [&](const auto& e) {
        if (!stale(e)) return false;
        qa_canvas_drop(e.second.handle);
        return true;
    };
    std::erase_if(lines_, dropStale);
    std::erase_if(shadows_, dropStale);
    // Images go by the life of their picture and not by use, so one that is still held elsewhere
    // needn't be loaded again after a long time out of view.
    std::erase_if(images_, [](const auto& e) {
        if (!e.second.picture.expired()) return false;
        qa_canvas_drop(e.second.handle);
        return true;
    });
}

}  // namespace qa::frontend
