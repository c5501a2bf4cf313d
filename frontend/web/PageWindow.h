#pragma once
// The game's page over one device: the web counterpart of the desktop Window. Each animation
// frame of the browser: the pointer events that arrived since (one finger or the mouse, in
// CSS pixels) become pointer calls on the Interaction, the device runs its frame, the sounds
// the scene asked for are played, and the scene is drawn into the 1280x720 reference layout on
// the page's one canvas, scaled uniformly and letterboxed (a phone held upright shows the
// landscape game with bars above and below). While an input field has focus, a real HTML
// input lies over it, so the phone's keyboard, its input methods and paste work; its text is
// handed to the field with the field's own rules. While the keyboard covers part of the page,
// the canvas keeps its size and the dialog being typed in is lifted above the keyboard, the
// HTML input with it.
//
// Lives on the page's one thread for as long as the page; expects a started device.

#include "frontend/draw/SceneRenderer.h"
#include "frontend/model/Interaction.h"
#include "frontend/web/BrowserCanvas.h"

#include <functional>
#include <string>

namespace qa {
class Device;
}

namespace qa::frontend {

class PageWindow {
public:
    explicit PageWindow(Device& device);
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    // Starts the browser's animation-frame loop; `afterFrame` runs after each device frame.
    void run(std::function<void()> afterFrame);

    Interaction& interaction() { return ui_; }
    // Where a scene object is on the page, in CSS pixels; empty when it is not placed.
    std::string boxOf(const std::string& path);
    // Whether a tap in the middle of the object would reach it now (nothing covers it).
    bool reachable(const std::string& path);

    // The page's events, from its listeners: kind 0 down, 1 move, 2 up, 3 cancel at a place in
    // CSS pixels; 4 wheel notches (in `cssX`) at the last place.
    void pointer(int kind, float cssX, float cssY);
    void key(const std::string& name);
    void typed(const std::string& text);
    // One animation frame; false once the device asks to quit.
    bool step(double millis);

private:
    void draw(double millis);
    void followTextInput();
    void followKeyboard(float cssHeight);
    Point reference(float cssX, float cssY) const;

    Device& device_;
    BrowserCanvas canvas_;
    SceneRenderer drawing_;
    Interaction ui_;
    Letterbox view_;
    float pixelRatio_ = 1;
    Point lastPoint_;
    std::function<void()> afterFrame_;
    std::uint64_t framesSeen_ = 0;
    bool drawn_ = false;
    const SceneObject* textInputFor_ = nullptr;
    Box textInputBox_;
};

// Covers the page with why the game cannot start or go on.
void showPageFailure(const std::string& why);

}  // namespace qa::frontend
