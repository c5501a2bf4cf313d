// Frame time of the window at 1280x720 on a virtual display, for a busy room: six player cards
// with avatars, names and signatures, a scrolling panel of six name buttons, and a countdown
// label whose text changes every second (a new text texture). Each frame is the whole step:
// events, the device frame, drawing and presenting, without the 60 fps pacing. Prints the
// median, p99 and worst frame for each renderer. Run it from a release build.

#include "frontend/Window.h"
#include "frontend/testing/VirtualDisplay.h"
#include "platform/core/SceneLoader.h"
#include "platform/device/Device.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUp = 60;
constexpr int kFrames = 1200;

struct Figures {
    double median, p99, worst;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))]; };
    return Figures{at(0.5), at(0.99), ms.back()};
}

Figures measure(bool software, const std::filesystem::path& data) {
    qa::Registry registry;
    registry.operationWithInt("Fixture.Tap", [](int) {});
    qa::PictureCatalog pictures(std::filesystem::path(QA_ASSETS_DIR) / "pictures");
    qa::Device device(qa::DeviceOptions{data, qa::DeviceClock::Mode::Wall, 1, false, "bench"});
    qa::loadScene(device.scene(), qa::SceneSources{{std::filesystem::path(QA_FIXTURES_DIR) / "room.json"}, &registry, &pictures});
    device.start();

    qa::frontend::WindowOptions options;
    options.soundFolder = std::filesystem::path(QA_ASSETS_DIR) / "sounds";
    options.softwareRenderer = software;
    options.vsync = false;
    qa::frontend::Window window(device, options);
    std::printf("  %-10s", window.rendererName().c_str());

    auto& countdown = *device.scene().require("RoomCanvas/Header/QuestionCount").label;
    std::vector<double> ms;
    for (int i = 0; i < kWarmUp + kFrames; ++i) {
        if (i % 60 == 0) countdown.text = "剩余 " + std::to_string(20 - (i / 60) % 20) + " 秒";
        window.interaction().pointerMove(qa::frontend::Point{static_cast<float>(830 + i % 400), 300});
        auto start = Clock::now();
        window.step();
        if (i >= kWarmUp) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return figures(ms);
}

}  // namespace

int main() {
    std::string whyNot;
    auto display = qa::frontend::VirtualDisplay::start(whyNot, 1280, 720);
    if (!display) {
        std::fprintf(stderr, "bench_frontend: %s\n", whyNot.c_str());
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto data = std::filesystem::temp_directory_path() / ("qa-bench-frontend-" + std::to_string(getpid()));
    std::printf("frame time at 1280x720, busy room (6 cards with avatars, 6 name buttons), %d frames\n", kFrames);
    for (bool software : {false, true}) {
        auto f = measure(software, data);
        std::printf("median %6.2f ms   p99 %6.2f ms   worst %6.2f ms\n", f.median, f.p99, f.worst);
    }
    std::filesystem::remove_all(data);
    return 0;
}
