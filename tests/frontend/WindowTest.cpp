// The real window on a virtual display: the fixture scenes are drawn, saved as PNG and read
// back, and SDL events pushed into the window reach the same operations a tap does.
#include "frontend/Window.h"
#include "frontend/draw/Palette.h"
#include "frontend/testing/VirtualDisplay.h"
#include "platform/core/SceneLoader.h"
#include "platform/device/Device.h"
#include "tests/Skip.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <set>

namespace qa::frontend::test {
namespace {

const std::filesystem::path kAssets = QA_ASSETS_DIR;
const std::filesystem::path kFixtures = QA_FIXTURES_DIR;
const std::filesystem::path kOutput = QA_OUTPUT_DIR;

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL unloads the GL driver with each window; kept loaded, its leftovers keep its name
        // for the suppressions above.
        for (auto* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libGLX_mesa.so.0"})
            dlopen(driver, RTLD_NOW | RTLD_NODELETE);
        display_ = VirtualDisplay::start(whyNot_, 1920, 1080);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Sounds are loaded and played into nothing, whatever the machine's audio.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    static void TearDownTestSuite() { display_.reset(); }
    void SetUp() override {
        if (!display_) QA_SKIP() << "no virtual display: " << whyNot_;
    }

    static inline std::unique_ptr<VirtualDisplay> display_;
    static inline std::string whyNot_;
};

// Each test runs in a process of its own, side by side with the others: two tests of one
// fixture scene sharing a folder would lock each other out of its preferences store.
std::filesystem::path ownFolder() {
    return kOutput / ("window-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
}

// A device with one fixture scene whose buttons write down their argument.
struct Game {
    std::vector<int> taps;
    Registry registry;
    PictureCatalog pictures{kAssets / "pictures"};
    Device device;

    explicit Game(const std::string& fixture)
        : device(DeviceOptions{ownFolder(), DeviceClock::Mode::Wall, 7, true, fixture}) {
        registry.operationWithInt("Fixture.Tap", [this](int n) { taps.push_back(n); });
        loadScene(device.scene(), SceneSources{{kFixtures / (fixture + ".json")}, &registry, &pictures});
        device.start();
    }
    bool errorsLogged() {
        for (auto& line : device.capturedLog().lines())
            if (line.level >= spdlog::level::err) return true;
        return false;
    }
};

WindowOptions options(int width = 1280, int height = 720) {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.soundFolder = kAssets / "sounds";
    o.vsync = false;
    return o;
}

struct Png {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface{nullptr, SDL_FreeSurface};

    explicit Png(const std::filesystem::path& file) {
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (!loaded) return;
        surface.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
        SDL_FreeSurface(loaded);
    }
    SDL_Color at(int x, int y) const {
        auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return SDL_Color{p[0], p[1], p[2], p[3]};
    }
    std::size_t colours() const {
        std::set<std::uint32_t> seen;
        for (int y = 0; y < surface->h; y += 2)
            for (int x = 0; x < surface->w; x += 2) {
                auto c = at(x, y);
                seen.insert(static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b));
            }
        return seen.size();
    }
};

::testing::AssertionResult near(SDL_Color got, Color want, int tolerance = 6) {
    auto off = [&](std::uint8_t a, std::uint8_t b) { return std::abs(int(a) - int(b)) > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b))
        return ::testing::AssertionFailure() << "got " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                             << " want " << int(want.r) << "," << int(want.g) << "," << int(want.b);
    return ::testing::AssertionSuccess();
}

void push(SDL_Event event) { SDL_PushEvent(&event); }

void click(int x, int y) {
    SDL_Event e{};
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.type = SDL_MOUSEBUTTONDOWN;
    push(e);
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
}

void finger(SDL_EventType type, float x, float y, SDL_FingerID id = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
}

void key(SDL_Keycode code, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    push(e);
}

void drawRoom(bool software) {
    Game game("room");
    auto o = options();
    o.softwareRenderer = software;
    Window window(game.device, o);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(window.step());
    auto file = kOutput / (software ? "frontend-room-software.png" : "frontend-room.png");
    std::filesystem::remove(file);
    ASSERT_TRUE(window.screenshot(file));

    Png png(file);
    ASSERT_TRUE(png.surface);
    EXPECT_EQ(png.surface->w, 1280);
    EXPECT_EQ(png.surface->h, 720);
    EXPECT_GT(png.colours(), 1000u) << "a room with six avatars is anything but uniform";
    EXPECT_TRUE(near(png.at(1000, 24), palette::white)) << "inside the white header";
    EXPECT_TRUE(near(png.at(1170, 30), palette::coral)) << "the back button";
    EXPECT_TRUE(near(png.at(26, 110), palette::cream, 40)) << "outside a card's rounded corner";
    EXPECT_TRUE(near(png.at(40, 250), palette::white)) << "inside the card";
    EXPECT_FALSE(game.errorsLogged());
}

// The software renderer is what the window falls back to without a GPU; both draw the room.
TEST_F(WindowTest, DrawsTheRoomIntoAScreenshot) {
    {
        SCOPED_TRACE("accelerated renderer");
        drawRoom(false);
    }
    SCOPED_TRACE("software renderer");
    drawRoom(true);
}

TEST_F(WindowTest, LetterboxesAWideWindowAndRoutesItsEvents) {
    Game game("dialog");
    Window window(game.device, options(1600, 720));  // bars of 160 on each side
    ASSERT_TRUE(window.step());
    auto& name = *game.device.scene().require("CreateRoomCanvas/CreatePanel/NameInput").input;

    click(160 + 710, 184);  // the room name field
    ASSERT_TRUE(window.step());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "派对之夜");
    push(text);
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::snprintf(editing.edit.text, sizeof editing.edit.text, "%s", "ni hao");
    push(editing);
    ASSERT_TRUE(window.step());
    EXPECT_EQ(name.text, "派对之夜");
    EXPECT_TRUE(SDL_IsTextInputActive());
    auto typing = kOutput / "frontend-dialog.png";
    ASSERT_TRUE(window.screenshot(typing));

    click(160 + 770, 600);  // create
    key(SDLK_ESCAPE);       // the panel's CloseButton
    ASSERT_TRUE(window.step());
    EXPECT_EQ(game.taps, (std::vector<int>{4, 3}));
    EXPECT_FALSE(SDL_IsTextInputActive());

    click(160 + 590, 484);  // the drop-down opens its list
    ASSERT_TRUE(window.step());
    ASSERT_TRUE(window.interaction().openList());
    auto list = window.interaction().openList()->panel;
    auto open = kOutput / "frontend-dialog-list.png";
    ASSERT_TRUE(window.screenshot(open));

    Png png(open);
    ASSERT_TRUE(png.surface);
    EXPECT_EQ(png.surface->w, 1600);
    EXPECT_TRUE(near(png.at(40, 360), palette::bars)) << "left bar";
    EXPECT_TRUE(near(png.at(1580, 360), palette::bars)) << "right bar";
    EXPECT_TRUE(
        near(png.at(160 + static_cast<int>(list.right()) - 6, static_cast<int>(list.y + list.h / 2)), palette::white))
        << "the open list is drawn over the panel";
    EXPECT_FALSE(game.errorsLogged());
}

TEST_F(WindowTest, TouchPasteAndSoundsGoThroughTheWindow) {
    Game game("dialog");
    Window window(game.device, options());
    ASSERT_TRUE(window.step());
    auto& scene = game.device.scene();
    auto& password = *scene.require("CreateRoomCanvas/CreatePanel/PasswordInput").input;

    // A finger on the password field (window 1280x720: reference units are pixels), a second
    // finger elsewhere that is ignored, then the clipboard pasted and one character taken back.
    finger(SDL_FINGERDOWN, 710.0f / 1280, 248.0f / 720);
    finger(SDL_FINGERDOWN, 770.0f / 1280, 600.0f / 720, 8);  // on the create button
    finger(SDL_FINGERUP, 770.0f / 1280, 600.0f / 720, 8);
    finger(SDL_FINGERUP, 710.0f / 1280, 248.0f / 720);
    ASSERT_TRUE(window.step());
    ASSERT_EQ(window.interaction().focused(), &scene.require("CreateRoomCanvas/CreatePanel/PasswordInput"));
    ASSERT_EQ(SDL_SetClipboardText("一起嗨!\nparty"), 0);
    key(SDLK_v, KMOD_LCTRL);
    key(SDLK_BACKSPACE);
    ASSERT_TRUE(window.step());
    EXPECT_EQ(password.text, "快乐2024一起嗨! ");  // one line, and the limit of 12 characters holds
    EXPECT_TRUE(game.taps.empty());

    scene.requestSound("open");
    scene.requestSound("warning");
    ASSERT_TRUE(window.step());
    EXPECT_FALSE(game.errorsLogged());
    scene.requestSound("no-such-clip");
    ASSERT_TRUE(window.step());
    EXPECT_TRUE(game.errorsLogged());
}

void typeText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    push(e);
}

std::string clipboard() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

// The dialog's first field has the keyboard as soon as it shows, and the editing keys and the
// system clipboard work in it as in any text field.
TEST_F(WindowTest, ADialogsFieldTakesTheKeyboardAndEditsLikeText) {
    Game game("dialog");
    Window window(game.device, options());
    ASSERT_TRUE(window.step());
    auto& scene = game.device.scene();
    auto& name = *scene.require("CreateRoomCanvas/CreatePanel/NameInput").input;
    EXPECT_EQ(window.interaction().focused(), &scene.require("CreateRoomCanvas/CreatePanel/NameInput"));
    EXPECT_TRUE(SDL_IsTextInputActive());

    typeText("派对之夜");
    key(SDLK_HOME);
    typeText("周五");
    key(SDLK_END);
    key(SDLK_LEFT, KMOD_LSHIFT);
    key(SDLK_LEFT, KMOD_LSHIFT);
    key(SDLK_x, KMOD_LCTRL);
    key(SDLK_HOME);
    key(SDLK_v, KMOD_LCTRL);
    ASSERT_TRUE(window.step());
    EXPECT_EQ(name.text, "之夜周五派对");
    EXPECT_EQ(clipboard(), "之夜");

    key(SDLK_RIGHT, KMOD_LSHIFT);
    key(SDLK_RIGHT, KMOD_LSHIFT);
    ASSERT_TRUE(window.step());
    ASSERT_TRUE(window.screenshot(kOutput / "frontend-dialog-selection.png"));
    key(SDLK_a, KMOD_LCTRL);
    key(SDLK_c, KMOD_LCTRL);
    key(SDLK_DELETE);
    ASSERT_TRUE(window.step());
    EXPECT_EQ(name.text, "");
    EXPECT_EQ(clipboard(), "之夜周五派对");

    // A click left of the text's middle puts the caret before its second half.
    key(SDLK_v, KMOD_LCTRL);
    ASSERT_TRUE(window.step());
    ASSERT_TRUE(window.step());
    auto caret = window.interaction().selection().caret;
    click(static_cast<int>(290 + 180 + 14 + 1), 184);
    typeText("!");
    ASSERT_TRUE(window.step());
    EXPECT_EQ(name.text, "!之夜周五派对") << "caret was at " << caret;
    EXPECT_TRUE(game.taps.empty());
    EXPECT_FALSE(game.errorsLogged());
}

// The control channel runs device frames between window steps; a screenshot taken then must
// draw the tree as it is now, not the objects that the last step placed (one is gone since).
TEST_F(WindowTest, AScreenshotBetweenStepsDrawsTheTreeAsItIsNow) {
    Game game("room");
    Window window(game.device, options());
    auto& scene = game.device.scene();
    auto& badge = scene.createChild(scene.require("RoomCanvas"), "Badge");
    badge.rect = Rect{600, 300, 80, 80};
    badge.image = Image{{}, Color{200, 40, 40, 255}, 40};
    ASSERT_TRUE(window.step());
    scene.destroy(badge);
    game.device.frame();

    auto file = kOutput / "frontend-between-steps.png";
    ASSERT_TRUE(window.screenshot(file));
    Png png(file);
    ASSERT_TRUE(png.surface);
    EXPECT_FALSE(near(png.at(640, 340), Color{200, 40, 40, 255})) << "the removed badge is not drawn";
}

TEST_F(WindowTest, ScreenshotOptionSavesAfterTheGivenFramesAndEndsTheLoop) {
    Game game("gallery");
    auto file = kOutput / "frontend-gallery.png";
    std::filesystem::remove(file);
    auto o = options();
    o.screenshotPath = file;
    o.screenshotAfterFrames = 3;
    Window window(game.device, o);
    EXPECT_EQ(window.run(), 0);
    EXPECT_EQ(game.device.frames(), 3u);
    Png png(file);
    ASSERT_TRUE(png.surface);
    EXPECT_GT(png.colours(), 1000u);
    EXPECT_FALSE(game.errorsLogged()) << "every built-in picture decodes";
}

}  // namespace
}  // namespace qa::frontend::test
