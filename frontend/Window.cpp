/*
 * Runs the game in a desktop window through SDL: each step feeds input to the interface, runs one
 * device frame, plays its sounds, draws and presents. Positions cross three spaces on the way:
 * window units from SDL, output pixels of the renderer, and the reference layout that the
 * interface works in. run() repeats step() at 60 frames a second until the device asks to quit or
 * the requested screenshot has been taken. Input, drawing and the input method share ui_, so the
 * order inside step() matters.
 */
#include "frontend/Window.h"

#include "platform/core/Log.h"
#include "platform/device/Device.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string_view>
#include <thread>

namespace qa::frontend {
namespace {

// Integer division gives 16,666,666 ns, a hair under a sixtieth of a second.
constexpr auto kFramePeriod = std::chrono::nanoseconds(1'000'000'000 / 60);

// The name has no folder, so the picture lands in the working directory.
std::string timeStampedName() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "qagame-%Y%m%d-%H%M%S.png", &local);
    return name;
}

}  // namespace

// Keeps the SDL libraries running as long as the window needs them. A constructor that throws
// never reaches its own destructor, so each failure after SDL_Init calls SDL_Quit itself.
struct Window::Sdl {
    Sdl() {
        // The hints come before SDL_Init so that they are in place when the video driver starts
        // and the window is made.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        // Lets a composition too long for the fixed buffer of SDL_TEXTEDITING arrive as
        // SDL_TEXTEDITING_EXT, which handle() must free.
        SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
        SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
        SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw WindowError(std::string("the window cannot be opened: ") + SDL_GetError());
        if (!onScreen()) {
            SDL_Quit();
            throw WindowError(
                "there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY reach no screen); "
                "run with --headless to play without a window");
        }
        if (TTF_Init() != 0) {
            SDL_Quit();
            throw WindowError(std::string("the font library cannot start: ") + TTF_GetError());
        }
        // IMG_Init returns the formats it has ready. Missing PNG support is logged and the window
        // still opens.
        int formats = IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        if (!(formats & IMG_INIT_PNG)) log().error("PNG pictures cannot be decoded: {}", IMG_GetError());
    }
    // With no X11 or Wayland display SDL falls back to a driver that draws into memory, and
    // the game would run on, showing nothing to anyone. Those drivers count only when they
    // were asked for by name.
    static bool onScreen() {
        // A null driver name becomes an empty text, because a string_view cannot be made from
        // null.
        std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver != "offscreen" && driver != "dummy") return true;
        // With the "dummy" driver and the variable unset this returns false and the constructor
        // throws; with the variable set to "dummy" it returns true.
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        return asked && driver == asked;
    }
    ~Sdl() {
        IMG_Quit();
        TTF_Quit();
        SDL_Quit();
    }
    Sdl(const Sdl&) = delete;
    Sdl& operator=(const Sdl&) = delete;
};

// Each part stands on the one before: SDL, the window, its renderer, the canvas, the scene
// drawing. A missing window or renderer throws WindowError, while missing audio only leaves the
// game silent.
Window::Window(Device& device, WindowOptions options)
    : device_(device), options_(std::move(options)), sdl_(std::make_unique<Sdl>()), ui_(device.scene()) {
    window_.reset(SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options_.width, options_.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) throw WindowError(std::string("the window cannot be made: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_.get(), 320, 180);
    createRenderer();
    // Desktop SDL starts with text input on; it belongs to the focused field only.
    SDL_StopTextInput();
    canvas_ = std::make_unique<SdlCanvas>(renderer_.get());
    drawing_ = std::make_unique<SceneRenderer>(*canvas_);
    // The lambda reads drawing_ through this, so it is handed over only once drawing_ exists.
    ui_.locateCaretsWith([this](const SceneObject& field, Point p) { return drawing_->caretAt(field, p); });
    sounds_ = std::make_unique<SoundPlayer>(options_.soundFolder);
    log().info("window {}x{} drawn by the {} renderer", options_.width, options_.height, rendererName());
}

// The player sees the game go at once; closing the audio device and the renderer behind it
// takes a noticeable moment.
Window::~Window() { SDL_HideWindow(window_.get()); }

// Tries the accelerated renderer first unless software was asked for, and falls back to software
// before giving up. The fallback drops the vsync flag, which is harmless to the pace because run()
// keeps its own clock.
void Window::createRenderer() {
    Uint32 flags = options_.softwareRenderer ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    if (options_.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, flags));
    if (!renderer_ && !options_.softwareRenderer) {
        log().info("no accelerated renderer ({}); drawing in software", SDL_GetError());
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!renderer_) throw WindowError(std::string("nothing can draw into the window: ") + SDL_GetError());
}

std::string Window::rendererName() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_.get(), &info) == 0 && info.name ? info.name : "unknown";
}

// Sleeps until a moving deadline rather than for a fixed time, so a slightly late frame is made up
// by shorter sleeps after it. A lag of up to four periods, about 67 ms, is caught up this way;
// beyond that the deadline restarts from now. The exit code is 1 only when the requested
// screenshot failed.
int Window::run() {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    while (step()) {
        next += kFramePeriod;
        auto now = Clock::now();
        if (now < next)
            std::this_thread::sleep_until(next);
        else if (now - next > 4 * kFramePeriod)
            next = now;  // far behind (a dragged window, a breakpoint): do not race to catch up
    }
    return screenshotFailed_ ? 1 : 0;
}

// Returns false when the loop should end. A quit that is already requested after the events skips
// the frame and the drawing; one raised during the frame still lets that frame be drawn and
// presented.
bool Window::step() {
    // Comes before the events, so that input does not reach objects removed by frames run since
    // the last step.
    followDevice();
    pollEvents();
    if (device_.quitRequested()) return false;
    device_.frame();
    // This second call sees the frame just run and settles the interface before it is drawn.
    followDevice();
    for (auto& clip : device_.scene().takeSoundRequests()) sounds_->play(clip);
    draw();
    // Follows draw() because it places the input method by the caret box of the latest drawing.
    followTextInput();
    ++frames_;
    bool last = false;
    if (!options_.screenshotPath.empty() &&
        frames_ >= static_cast<std::uint64_t>(std::max(1, options_.screenshotAfterFrames))) {
        // Read before SDL_RenderPresent, after which the back buffer's content is no longer
        // defined. The count is at least one: settings of 0 and 1 both capture the first step's
        // picture, 3 the third's.
        screenshotFailed_ = !capture(options_.screenshotPath);
        last = true;
    }
    SDL_RenderPresent(renderer_.get());
    return !last && !device_.quitRequested();
}

void Window::draw() {
    int w = 0, h = 0;
    // The size is in output pixels, which can exceed the window's own size on a high-density
    // display.
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    auto view = Letterbox::fit(static_cast<float>(w), static_cast<float>(h));
    ui_.orient(view.orientation);
    drawing_->draw(ui_, view, SDL_GetTicks());
}

// The device also runs frames outside the window (the control channel's "frames" and
// "advance"): what they removed must not stay under the pointer or the keyboard.
void Window::followDevice() {
    // However many frames ran since the last look, one afterFrame() call covers them.
    if (device_.frames() == framesSeen_) return;
    framesSeen_ = device_.frames();
    ui_.afterFrame();
}

bool Window::screenshot(const std::filesystem::path& file) {
    // Between steps the control channel may have tapped or run frames: the tree is placed
    // anew before it is drawn.
    ui_.afterFrame();
    draw();
    return capture(file);
}

// Saves what the renderer holds now, so callers draw first and do not present in between. Any
// failing stage makes ok false, skips the later ones and ends in the error log.
bool Window::capture(const std::filesystem::path& file) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    // The surface and the read below name the same pixel format, so rows are copied in the layout
    // that the surface expects.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> shot(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    bool ok = shot &&
              SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
    if (ok && file.has_parent_path()) {
        std::error_code ignored;
        // A failure here is not reported by itself: saving into the missing folder then fails and
        // is logged.
        std::filesystem::create_directories(file.parent_path(), ignored);
    }
    ok = ok && IMG_SavePNG(shot.get(), file.c_str()) == 0;
    if (ok)
        log().info("screenshot saved to {}", file.string());
    else
        log().error("screenshot {} cannot be saved: {}", file.string(), SDL_GetError());
    return ok;
}

void Window::saveScreenshotNamedByTime() {
    // F12 arrives during event handling, after the last present, so the picture has to be drawn
    // again before it is read.
    draw();
    capture(timeStampedName());
}

// Turns a pointer position into the reference layout in two moves, window units to output pixels
// and pixels through the letterbox. The letterbox is fitted to the same output size as in draw(),
// so a tap lands on what is seen there.
Point Window::reference(float windowX, float windowY) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    auto output = windowToOutput(Point{windowX, windowY}, static_cast<float>(ww), static_cast<float>(wh),
                                 static_cast<float>(ow), static_cast<float>(oh));
    return Letterbox::fit(static_cast<float>(ow), static_cast<float>(oh)).toReference(output);
}

void Window::pollEvents() {
    // Taps are placed in the layout of the window's shape as it is now, a resize included.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    ui_.orient(orientationFor(static_cast<float>(ow), static_cast<float>(oh)));
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

void Window::handle(const SDL_Event& e) {
    // Finger positions are fractions of the window: 0.5 across a window 1280 wide is 640.
    auto windowPoint = [&](const SDL_TouchFingerEvent& f) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_.get(), &ww, &wh);
        return reference(f.x * static_cast<float>(ww), f.y * static_cast<float>(wh));
    };
    switch (e.type) {
        // Only asks the device to close; step() looks at quitRequested() once the events are
        // handled.
        case SDL_QUIT: device_.requestClose(); break;
        // Touches arrive as finger events; the mouse events SDL makes up from them are dropped.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                ui_.pointerDown(reference(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                                (SDL_GetModState() & KMOD_SHIFT) != 0);
            else
                ui_.pointerUp(reference(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                ui_.pointerMove(reference(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID) {
                int x = 0, y = 0;
                // The wheel is applied at the mouse's current position, asked for separately here.
                SDL_GetMouseState(&x, &y);
                // A flipped wheel reports the opposite sign, so it is turned back. preciseY keeps
                // the part-notches of touchpads and smooth wheels.
                float notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
                ui_.wheel(reference(static_cast<float>(x), static_cast<float>(y)), notches);
            }
            break;
        // One finger drives the pointer; a second one is ignored until the first lifts.
        case SDL_FINGERDOWN:
            if (!fingerDown_) {
                fingerDown_ = true;
                // The id ties later motion and lift events to this finger, so a second finger
                // cannot move or release the pointer.
                finger_ = e.tfinger.fingerId;
                ui_.pointerDown(windowPoint(e.tfinger));
            }
            break;
        case SDL_FINGERMOTION:
            if (fingerDown_ && e.tfinger.fingerId == finger_) ui_.pointerMove(windowPoint(e.tfinger));
            break;
        case SDL_FINGERUP:
            if (fingerDown_ && e.tfinger.fingerId == finger_) {
                fingerDown_ = false;
                ui_.pointerUp(windowPoint(e.tfinger));
                // A lifted finger hovers nowhere, unlike a mouse after its button is released.
                ui_.pointerLeft();
            }
            break;
        case SDL_TEXTINPUT: ui_.textInput(e.text.text); break;
        case SDL_TEXTEDITING: ui_.composition(e.edit.text); break;
        case SDL_TEXTEDITING_EXT:
            ui_.composition(e.editExt.text ? e.editExt.text : "");
            // SDL hands this text over to the receiver, so it is freed here, after composition()
            // has used it.
            SDL_free(e.editExt.text);
            break;
        case SDL_KEYDOWN: key(e.key); break;
        case SDL_WINDOWEVENT:
            // The release may go to another window once focus is lost, so a press in progress is
            // cancelled rather than left hanging.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ui_.pointerCancel();
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) ui_.pointerLeft();
            break;
        default: break;
    }
}

// In a field the arrows, Home and End edit; outside one the arrows and page keys turn pages.
void Window::key(const SDL_KeyboardEvent& k) {
    bool shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    bool command = (k.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    switch (k.keysym.sym) {
        case SDLK_BACKSPACE: ui_.backspace(); break;
        case SDLK_DELETE: ui_.deleteForward(); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: ui_.enter(); break;
        case SDLK_TAB: ui_.tab(shift); break;
        case SDLK_LEFT:
            // A false result from moveCaret leaves the arrow free to turn the page. Key repeat may
            // run the caret along, but a held arrow turns one page only.
            if (!ui_.moveCaret(CaretMove::Left, shift) && !k.repeat) ui_.turnPage(false);
            break;
        case SDLK_RIGHT:
            if (!ui_.moveCaret(CaretMove::Right, shift) && !k.repeat) ui_.turnPage(true);
            break;
        case SDLK_HOME: ui_.moveCaret(CaretMove::Home, shift); break;
        case SDLK_END: ui_.moveCaret(CaretMove::End, shift); break;
        case SDLK_PAGEUP:
        case SDLK_PAGEDOWN:
            // Page Down passes true, the same direction as the right arrow.
            if (!k.repeat) ui_.turnPage(k.keysym.sym == SDLK_PAGEDOWN);
            break;
        case SDLK_ESCAPE:
        // SDLK_AC_BACK is the back key of Android and some keyboards, treated like Escape.
        case SDLK_AC_BACK:
            if (!k.repeat) ui_.escape();
            break;
        case SDLK_F12:
            if (!k.repeat) saveScreenshotNamedByTime();
            break;
        default:
            // Reached only by keys without a case above, so Ctrl with Backspace still acts as
            // plain Backspace.
            if (command) shortcut(k.keysym.sym);
            break;
    }
}

void Window::shortcut(SDL_Keycode key) {
    switch (key) {
        case SDLK_a: ui_.selectAll(); break;
        case SDLK_c:
            // Copying or cutting nothing leaves the clipboard as it was.
            if (auto text = ui_.copy(); !text.empty()) SDL_SetClipboardText(text.c_str());
            break;
        case SDLK_x:
            if (auto text = ui_.cut(); !text.empty()) SDL_SetClipboardText(text.c_str());
            break;
        case SDLK_v: paste(); break;
        default: break;
    }
}

void Window::paste() {
    if (!SDL_HasClipboardText()) return;
    char* text = SDL_GetClipboardText();
    if (text) ui_.paste(text);
    // SDL allocates the clipboard text for the caller, who frees it with SDL_free; null is
    // accepted there.
    SDL_free(text);
}

// The system input method follows the focused field: on while one has focus, with its
// candidate window next to the caret.
void Window::followTextInput() {
    auto* focused = ui_.focused();
    // Text input is switched only when the focused field changes, not on every frame.
    if (focused != textInputFor_) {
        if (focused)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        textInputFor_ = focused;
        // An empty rectangle has height 0, while the one computed below is at least 1 high, so a
        // newly focused field always has its caret position sent.
        textInputRect_ = SDL_Rect{};
    }
    if (!focused) return;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    // Guards the divisions below when the renderer reports an empty output.
    if (ow <= 0 || oh <= 0) return;
    auto& caret = drawing_->caretBox();
    // The caret box is in output pixels and SDL wants window units. With a window 640 wide and an
    // output of 1280, sx is 0.5 and a caret at 300 goes to 150.
    float sx = static_cast<float>(ww) / static_cast<float>(ow), sy = static_cast<float>(wh) / static_cast<float>(oh);
    SDL_Rect rect{static_cast<int>(caret.x * sx), static_cast<int>(caret.y * sy), 1,
                  std::max(1, static_cast<int>(std::ceil(caret.h * sy)))};
    // An unmoved caret is not sent again; the width is always 1 and needs no comparison.
    if (rect.x == textInputRect_.x && rect.y == textInputRect_.y && rect.h == textInputRect_.h) return;
    textInputRect_ = rect;
    SDL_SetTextInputRect(&rect);
}

}  // namespace qa::frontend
