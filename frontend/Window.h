#pragma once
// The game's SDL2 window over one device. Each frame: the window's events become pointer and
// key calls on the Interaction (which runs the same component operations as the headless
// driver), the device runs its frame, the sounds the scene asked for are played, and the scene
// is drawn into the 1280x720 reference layout, scaled uniformly and letterboxed into the
// window. The loop holds 60 frames a second by vsync or by sleeping until the next frame is
// due; it waits on nothing but drawing.
//
// The window lives on the device's thread and expects a started device (scene loaded,
// `Device::start` called); it never shuts the device down. SDL is process-wide: one Window at
// a time. Without a display it cannot be made (WindowError, also when SDL would fall back to
// drawing into memory); without audio it stays silent.

#include "frontend/SoundPlayer.h"
#include "frontend/draw/SceneRenderer.h"
#include "frontend/draw/SdlCanvas.h"
#include "frontend/model/Interaction.h"

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace qa {
class Device;
}

namespace qa::frontend {

class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::string title = "qagame";
    std::filesystem::path soundFolder = "assets/sounds";
    // When set, the frame after `screenshotAfterFrames` frames is saved there as PNG and the
    // loop ends: enough frames for the start-up to settle.
    std::filesystem::path screenshotPath;
    int screenshotAfterFrames = 30;
    bool softwareRenderer = false;
    bool vsync = true;
};

class Window {
public:
    Window(Device& device, WindowOptions options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Until the device asks to quit or the window is closed; 1 when a requested screenshot
    // could not be saved, else 0.
    int run();
    // One frame without pacing; false once the loop should end.
    bool step();
    // Draws the scene as it is now and saves it as PNG; false (logged) on failure.
    bool screenshot(const std::filesystem::path& file);

    Interaction& interaction() { return ui_; }
    std::string rendererName() const;

private:
    struct Sdl;  // the libraries' start and end
    struct DestroyWindow {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };
    struct DestroyRenderer {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };

    void createRenderer();
    void followDevice();
    void pollEvents();
    void handle(const SDL_Event& event);
    void key(const SDL_KeyboardEvent& event);
    // Ctrl (or Command) with a letter: select all, copy, cut and paste in the focused field.
    void shortcut(SDL_Keycode key);
    void paste();
    void draw();
    bool capture(const std::filesystem::path& file);
    void saveScreenshotNamedByTime();
    void followTextInput();
    Point reference(float windowX, float windowY) const;

    Device& device_;
    WindowOptions options_;
    std::unique_ptr<Sdl> sdl_;
    std::unique_ptr<SDL_Window, DestroyWindow> window_;
    std::unique_ptr<SDL_Renderer, DestroyRenderer> renderer_;
    std::unique_ptr<SdlCanvas> canvas_;
    std::unique_ptr<SceneRenderer> drawing_;
    std::unique_ptr<SoundPlayer> sounds_;
    Interaction ui_;

    bool screenshotFailed_ = false;
    std::uint64_t frames_ = 0;
    std::uint64_t framesSeen_ = 0;  // the device's frames the interaction has followed
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
    const SceneObject* textInputFor_ = nullptr;
    SDL_Rect textInputRect_{};
};

}  // namespace qa::frontend
