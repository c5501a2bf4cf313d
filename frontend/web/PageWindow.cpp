#include "frontend/web/PageWindow.h"

#include "frontend/model/HitTest.h"
#include "frontend/model/TextFit.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

namespace qa::frontend {
namespace {

// Null until a PageWindow is constructed, so the exported functions test it before forwarding an
// event.
PageWindow* thePage = nullptr;  // the page has one window and one thread

// clang-format off
EM_JS(float, qa_page_fit_canvas, (), { return Module.qaPage.fitCanvas(); });
EM_JS(int, qa_page_canvas_width, (), { return document.getElementById("game").width; });
EM_JS(float, qa_page_visible_top, (), { return Module.qaPage.visibleTop(); });
EM_JS(float, qa_page_visible_height, (), { return Module.qaPage.visibleHeight(); });
EM_JS(int, qa_page_canvas_height, (), { return document.getElementById("game").height; });
EM_JS(void, qa_page_listen, (), { Module.qaPage.listen(); });
EM_JS(void, qa_page_play, (const char* clip), { Module.qaPage.play(UTF8ToString(clip)); });
EM_JS(void, qa_page_show_input, (float x, float y, float w, float h, float fontPixels, int multiline, const char* text), {
    Module.qaPage.showInput(x, y, w, h, fontPixels, multiline, UTF8ToString(text));
});
EM_JS(void, qa_page_hide_input, (), { Module.qaPage.hideInput(); });
EM_JS(void, qa_page_set_input, (const char* text), { Module.qaPage.setInput(UTF8ToString(text)); });

// When the page first shows the game, for the page-load benchmark.
EM_JS(void, qa_page_first_frame, (), {
    Module.qaFirstFrame = performance.now();
    const loading = document.getElementById("loading");
    if (loading) loading.remove();
});

EM_JS(void, qa_page_failed, (const char* why), { Module.qaPage.failed(UTF8ToString(why)); });
EM_JS(void, qa_page_ended, (), { Module.qaPage.ended(); });
// clang-format on

}  // namespace

// Needs no PageWindow, so it can also report a failure from before one exists.
void showPageFailure(const std::string& why) { qa_page_failed(why.c_str()); }

namespace {

// An error that escapes a frame (the preferences store refusing it, say) ends the game, as it
// ends the desktop's process with its reason; the page says why instead of freezing.
EM_BOOL animationFrame(double millis, void* page) {
    try {
        // The browser loop goes on only while this returns EM_TRUE; a requested quit therefore
        // ends it quietly.
        return static_cast<PageWindow*>(page)->step(millis) ? EM_TRUE : EM_FALSE;
    } catch (const std::exception& e) {
        log().error("the game stopped: {}", e.what());
        showPageFailure(std::string("the game stopped: ") + e.what());
        return EM_FALSE;
    }
}

}  // namespace

PageWindow::PageWindow(Device& device) : device_(device), drawing_(canvas_), ui_(device.scene()) { thePage = this; }

void PageWindow::run(std::function<void()> afterFrame) {
    afterFrame_ = std::move(afterFrame);
    qa_page_listen();
    // Returns at once, and the loop keeps calling back with `this`. The window must outlive the
    // loop and stay at the same address.
    emscripten_request_animation_frame_loop(&animationFrame, this);
}

Point PageWindow::reference(float cssX, float cssY) const {
    // With a ratio of 2, CSS (100, 50) is canvas (200, 100), which view_ then maps to the scene.
    // Both values come from the latest draw().
    return view_.toReference(Point{cssX * pixelRatio_, cssY * pixelRatio_});
}

void PageWindow::pointer(int kind, float cssX, float cssY) {
    if (kind == 4) return ui_.wheel(lastPoint_, cssX);  // notches, at the pointer's last place
    auto at = reference(cssX, cssY);
    lastPoint_ = at;
    switch (kind) {
        case 0: ui_.pointerDown(at); break;
        case 1: ui_.pointerMove(at); break;
        case 2:
            ui_.pointerUp(at);
            ui_.pointerLeft();
            break;
        case 3:
            ui_.pointerCancel();
            ui_.pointerLeft();
            break;
        default: break;
    }
}

// Keys that reach the page outside the HTML input: inside it the browser edits the text (the
// caret, the selection and the clipboard are its own) and only Enter and Escape come here.
void PageWindow::key(const std::string& name) {
    if (name == "Enter") ui_.enter();
    if (name == "Escape") ui_.escape();
    if (name == "ArrowLeft" || name == "PageUp") ui_.turnPage(false);
    if (name == "ArrowRight" || name == "PageDown") ui_.turnPage(true);
}

void PageWindow::typed(const std::string& text) {
    ui_.replaceText(text);
    // The field may have cut the text at its limit: the HTML input shows what the field holds.
    if (auto* focused = ui_.focused(); focused && focused->input->text != text)
        qa_page_set_input(focused->input->text.c_str());
}

bool PageWindow::step(double millis) {
    if (device_.frames() != framesSeen_) ui_.afterFrame();
    device_.frame();
    framesSeen_ = device_.frames();
    ui_.afterFrame();
    for (auto& clip : device_.scene().takeSoundRequests()) qa_page_play(clip.c_str());
    if (afterFrame_) afterFrame_();
    draw(millis);
    followTextInput();
    if (!device_.quitRequested()) return true;
    qa_page_ended();
    return false;
}

void PageWindow::draw(double millis) {
    pixelRatio_ = qa_page_fit_canvas();
    int width = qa_page_canvas_width(), height = qa_page_canvas_height();
    view_ = Letterbox::fit(static_cast<float>(width), static_cast<float>(height));
    ui_.orient(view_.orientation);
    followKeyboard(static_cast<float>(height) / pixelRatio_);
    canvas_.beginFrame(width, height);
    drawing_.draw(ui_, view_, static_cast<std::uint32_t>(millis));
    if (!drawn_) qa_page_first_frame();
    drawn_ = true;
}

// The part of the canvas the on-screen keyboard leaves visible, for the dialog being typed in.
void PageWindow::followKeyboard(float cssHeight) {
    float top = qa_page_visible_top(), height = qa_page_visible_height();
    if (top < 0.5f && height > cssHeight - 0.5f) return ui_.keyboardLeaves(std::nullopt);
    auto from = reference(0, top), to = reference(0, top + height);
    ui_.keyboardLeaves(Box{0, from.y, Box::reference(view_.orientation).w, to.y - from.y});
}

std::string PageWindow::boxOf(const std::string& path) {
    auto* object = device_.scene().find(path);
    auto* placed = object ? ui_.placement().find(object) : nullptr;
    if (!placed) return {};
    auto b = view_.toOutput(placed->box);
    // A canvas position of 300 at a ratio of 2 is written as 150.000000.
    auto css = [&](float v) { return std::to_string(v / pixelRatio_); };
    return "{\"x\":" + css(b.x) + ",\"y\":" + css(b.y) + ",\"w\":" + css(b.w) + ",\"h\":" + css(b.h) + "}";
}

bool PageWindow::reachable(const std::string& path) {
    auto* object = device_.scene().find(path);
    auto* placed = object ? ui_.placement().find(object) : nullptr;
    if (!placed) return false;
    // Only the middle is tried: a box at (100, 40) of 200 by 60 is tested at (200, 70). Another
    // object found there makes the answer false, even if an edge is free. Placement is in
    // reference coordinates, so no conversion is needed.
    Point middle{placed->box.x + placed->box.w / 2, placed->box.y + placed->box.h / 2};
    return tapTarget(ui_.placement(), middle) == object;
}

// The HTML input follows the focused field: shown over it while it has focus, in CSS pixels.
void PageWindow::followTextInput() {
    auto* focused = ui_.focused();
    const Placed* placed = focused ? ui_.placement().find(focused) : nullptr;
    if (!placed) {
        if (textInputFor_) qa_page_hide_input();
        textInputFor_ = nullptr;
        return;
    }
    // The remaining-characters line at the bottom of a multi-line field stays drawn in view.
    Box field = placed->box;
    if (auto counter = counterArea(*focused, field, 1); !counter.empty()) field.h = counter.y - field.y;
    auto b = view_.toOutput(field);
    Box css{b.x / pixelRatio_, b.y / pixelRatio_, b.w / pixelRatio_, b.h / pixelRatio_};
    bool moved = std::abs(css.x - textInputBox_.x) > 0.5f || std::abs(css.y - textInputBox_.y) > 0.5f ||
                 std::abs(css.w - textInputBox_.w) > 0.5f || std::abs(css.h - textInputBox_.h) > 0.5f;
    if (focused == textInputFor_ && !moved) return;
    float size = focused->label ? focused->label->size : std::clamp(placed->box.h * 0.45f, 18.0f, 28.0f);
    qa_page_show_input(css.x, css.y, css.w, css.h, size * view_.scale / pixelRatio_, focused->input->multiline ? 1 : 0,
                       focused->input->text.c_str());
    textInputFor_ = focused;
    textInputBox_ = css;
}

}  // namespace qa::frontend

extern "C" {

// EMSCRIPTEN_KEEPALIVE stops the linker from removing a function that no C++ code calls, and C
// linkage gives it a plain name for the page's script.
EMSCRIPTEN_KEEPALIVE void qa_page_pointer(int kind, float x, float y) {
    if (qa::frontend::thePage) qa::frontend::thePage->pointer(kind, x, y);
}

EMSCRIPTEN_KEEPALIVE void qa_page_key(const char* name) {
    if (qa::frontend::thePage) qa::frontend::thePage->key(name);
}

EMSCRIPTEN_KEEPALIVE void qa_page_typed(const char* text) {
    if (qa::frontend::thePage) qa::frontend::thePage->typed(text);
}

// For the page's tests: where an object is, as JSON in CSS pixels, or an empty text. The
// caller frees the result.
EMSCRIPTEN_KEEPALIVE char* qa_page_box(const char* path) {
    std::string box = qa::frontend::thePage ? qa::frontend::thePage->boxOf(path) : std::string();
    // Allocated with malloc so that the caller can release it with free. The extra byte holds the
    // terminator, so an empty answer is a valid empty string, not null.
    char* out = static_cast<char*>(std::malloc(box.size() + 1));
    std::copy(box.c_str(), box.c_str() + box.size() + 1, out);
    return out;
}

}  // extern "C"
