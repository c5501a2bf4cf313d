// Frame time of the window at 1280x720 on a virtual display, for a busy room: six player cards
// with avatars, names and signatures, a scrolling panel of six name buttons, and a countdown
// label whose text changes every second (a new text texture). Each frame is the whole step:
// events, the device frame, drawing and presenting, without the 60 fps pacing. Prints the
// median, p99 and worst frame for each renderer. Run it from a release build.

#include "bench/frontend/FrameTiming.h"
#include "platform/core/SceneLoader.h"
#include "platform/device/Device.h"

namespace {

using qa::bench::Figures;

Figures measure(bool software, const std::filesystem::path& data) {
    qa::Registry registry;
    registry.operationWithInt("Fixture.Tap", [](int) {});
    qa::PictureCatalog pictures(std::filesystem::path(QA_ASSETS_DIR) / "pictures");
    qa::Device device(qa::DeviceOptions{data, qa::DeviceClock::Mode::Wall, 1, false, "bench"});
    qa::loadScene(device.scene(),
                  qa::SceneSources{{std::filesystem::path(QA_FIXTURES_DIR) / "room.json"}, &registry, &pictures});
    device.start();

    qa::frontend::Window window(
        device, qa::bench::benchWindowOptions(std::filesystem::path(QA_ASSETS_DIR) / "sounds", software));
    std::printf("  %-10s", window.rendererName().c_str());

    auto& countdown = *device.scene().require("RoomCanvas/Header/QuestionCount").label;
    return qa::bench::timeFrames(window, [&](int i) {
        if (i % 60 == 0) countdown.text = "剩余 " + std::to_string(20 - (i / 60) % 20) + " 秒";
        window.interaction().pointerMove(qa::frontend::Point{static_cast<float>(830 + i % 400), 300});
    });
}

}  // namespace

int main() {
    return qa::bench::runOnBothRenderers(
        "bench_frontend", "frame time at 1280x720, busy room (6 cards with avatars, 6 name buttons)", measure);
}
