#include "frontend/web/BrowserCanvas.h"

#include "frontend/model/TextWrap.h"

#include <emscripten/emscripten.h>

#include <cmath>

namespace qa::frontend {
namespace {

// A measured width or line break unused this many frames is dropped (a ticking countdown
// would otherwise pile them up).
constexpr std::uint64_t kKeepFrames = 300;

std::uint32_t packed(Color c) {
    return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
           static_cast<std::uint32_t>(c.b) << 8 | c.a;
}

EM_JS(void, qa_canvas_clear, (std::uint32_t rgba), { Module.qaCanvas.clear(rgba); });
EM_JS(void, qa_canvas_rect, (float x, float y, float w, float h, std::uint32_t rgba), {
    Module.qaCanvas.rect(x, y, w, h, rgba);
});
EM_JS(void, qa_canvas_rounded, (float x, float y, float w, float h, float r, std::uint32_t rgba), {
    Module.qaCanvas.rounded(x, y, w, h, r, rgba);
});
EM_JS(void, qa_canvas_shadow, (float x, float y, float w, float h, float r, float soft, std::uint32_t rgba), {
    Module.qaCanvas.shadow(x, y, w, h, r, soft, rgba);
});
EM_JS(void, qa_canvas_line, (float x1, float y1, float x2, float y2, float width, std::uint32_t rgba), {
    Module.qaCanvas.line(x1, y1, x2, y2, width, rgba);
});
EM_JS(void, qa_canvas_clip, (float x, float y, float w, float h), { Module.qaCanvas.clip(x, y, w, h); });
EM_JS(float, qa_canvas_measure, (const char* text, int pixels, int bold), {
    return Module.qaCanvas.measure(UTF8ToString(text), pixels, bold);
});
EM_JS(int, qa_canvas_line_skip, (int pixels, int bold), { return Module.qaCanvas.lineSkip(pixels, bold); });
EM_JS(void, qa_canvas_text, (const char* text, int pixels, int bold, float x, float y, std::uint32_t rgba), {
    Module.qaCanvas.text(UTF8ToString(text), pixels, bold, x, y, rgba);
});
EM_JS(void, qa_canvas_image_file, (int handle, const char* file), { Module.qaCanvas.imageFile(handle, UTF8ToString(file)); });
EM_JS(void, qa_canvas_image_pixels, (int handle, const std::uint8_t* rgba, int width, int height), {
    Module.qaCanvas.imagePixels(handle, HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(int, qa_canvas_picture, (int handle, float x, float y, float w, float h, float r, std::uint32_t tint), {
    return Module.qaCanvas.picture(handle, x, y, w, h, r, tint);
});
EM_JS(void, qa_canvas_drop_image, (int handle), { Module.qaCanvas.dropImage(handle); });

}  // namespace

BrowserCanvas::BrowserCanvas() = default;

void BrowserCanvas::clear(Color color) { qa_canvas_clear(packed(color)); }

void BrowserCanvas::fillRect(const Box& b, Color color) { qa_canvas_rect(b.x, b.y, b.w, b.h, packed(color)); }

void BrowserCanvas::fillRounded(const Box& b, float radius, Color color) {
    qa_canvas_rounded(b.x, b.y, b.w, b.h, radius, packed(color));
}

void BrowserCanvas::shadow(const Box& b, float radius, float softness, Color color, bool) {
    qa_canvas_shadow(b.x, b.y, b.w, b.h, radius, softness, packed(color));
}

void BrowserCanvas::line(Point from, Point to, float width, Color color) {
    qa_canvas_line(from.x, from.y, to.x, to.y, width, packed(color));
}

void BrowserCanvas::clip(const Box& b) {
    if (b.w > 1e6f)
        qa_canvas_clip(0, 0, -1, -1);
    else
        qa_canvas_clip(std::floor(b.x), std::floor(b.y), std::ceil(b.right()) - std::floor(b.x),
                       std::ceil(b.y + b.h) - std::floor(b.y));
}

float BrowserCanvas::measure(std::string_view text, int pixels, bool bold) {
    if (text.empty()) return 0;
    Key key{std::string(text), pixels, bold, 0};
    auto it = widths_.find(key);
    if (it == widths_.end()) it = widths_.emplace(key, Measured{qa_canvas_measure(key.text.c_str(), pixels, bold), 0}).first;
    it->second.used = frame_;
    return it->second.width;
}

int BrowserCanvas::lineSkip(int pixels, bool bold) {
    int key = pixels * 2 + (bold ? 1 : 0);
    auto it = lineSkips_.find(key);
    if (it == lineSkips_.end()) it = lineSkips_.emplace(key, qa_canvas_line_skip(pixels, bold)).first;
    return it->second;
}

const std::vector<std::string>& BrowserCanvas::wrap(const std::string& text, int pixels, bool bold, float maxWidth) {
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
    qa_canvas_text(line.c_str(), pixels, bold, at.x, at.y, packed(color));
}

int BrowserCanvas::imageFor(const PictureRef& picture) {
    auto it = images_.find(picture.get());
    if (it != images_.end() && !it->second.picture.expired()) return it->second.handle;
    int handle = nextImage_++;
    if (!picture->file.empty())
        qa_canvas_image_file(handle, picture->file.c_str());
    else
        qa_canvas_image_pixels(handle, picture->rgba.data(), picture->width, picture->height);
    images_[picture.get()] = Image{picture, handle};
    return handle;
}

bool BrowserCanvas::pictureRounded(const PictureRef& picture, const Box& b, float radius, Color tint) {
    if (!picture || (picture->file.empty() && picture->rgba.empty())) return false;
    return qa_canvas_picture(imageFor(picture), b.x, b.y, b.w, b.h, radius, packed(tint)) != 0;
}

void BrowserCanvas::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    std::erase_if(widths_, [&](const auto& e) { return frame_ - e.second.used > kKeepFrames; });
    std::erase_if(wraps_, [&](const auto& e) { return frame_ - e.second.used > kKeepFrames; });
    std::erase_if(images_, [](const auto& e) {
        if (!e.second.picture.expired()) return false;
        qa_canvas_drop_image(e.second.handle);
        return true;
    });
}

}  // namespace qa::frontend
