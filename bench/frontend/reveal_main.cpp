// Frame time of the game's busiest screen at 1280x720 on a virtual display: the real room
// scene (every scene of the game loaded as qagame loads them), six player cards filled through
// the room screen's own card code with avatars, names, signatures and marks, and the reveal view
// open over them with six name buttons, the question and an answer that changes every half
// second as if a player tapped the names in turn. Each frame is the whole step: events, the
// device frame, drawing and presenting, without the 60 fps pacing. Prints median, p99 and worst
// frame for each renderer. Run it from a release build.

#include "app/GameSetup.h"
#include "frontend/Window.h"
#include "frontend/testing/VirtualDisplay.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/settings/Settings.h"
#include "rooms/RoomControl.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUp = 60;
constexpr int kFrames = 1200;

const char* const names[] = {"阿明", "小红", "大卫", "周末派对的主持人", "晴天", "老王"};
const char* const answers[] = {"去山顶看日出，然后在山脚下吃一碗热腾腾的面", "想在雨天听一整天的歌",
                               "当一只猫", "和大家一起做一顿饭，谁也不许看手机",
                               "去海边", "把小时候的玩具都找回来再玩一遍"};

struct Figures {
    double median, p99, worst;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))]; };
    return Figures{at(0.5), at(0.99), ms.back()};
}

// Six players seated and a question revealed, set up the way the round leaves the screen.
void openReveal(qa::Scene& scene) {
    scene.require("RoomCanvas").SetActive(true);
    auto& room = *qa::RoomControl::_instance;
    for (int i = 0; i < 6; ++i)
        room.ChangeCharacterPoor(i, names[i], i % 3, i + 1, std::string(names[i]) + "的签名：周末爱爬山，也爱火锅", 12 * i,
                                 "", "user" + std::to_string(i));
    room.ShowCharacterCard(6);
    std::string question = "如果明天放假一天，你最想和谁一起做什么？\n\n来自多人题库";
    scene.require("RoomCanvas/Question").requireLabel().text = question;
    scene.require("RoomCanvas/ShowAnswerCanvas").SetActive(true);
    scene.require("RoomCanvas/ShowAnswerCanvas/ShowAnswersQuestion").requireLabel().text = question;
    for (int i = 0; i < 6; ++i) {
        auto button = "RoomCanvas/ShowAnswerCanvas/Names/NameButton" + std::to_string(i);
        scene.require(button).SetActive(true);
        scene.require(button + "/WhichName").requireLabel().text = names[i];
    }
}

Figures measure(bool software, const std::filesystem::path& data) {
    qa::Settings settings;
    settings.dataDir = data;
    settings.server = "ws://127.0.0.1:9";  // nobody there: the start-up's connection fails at once
    qa::Device device(qa::DeviceOptions{data, qa::DeviceClock::Mode::Wall, 1, false, "bench"});
    device.prefs().setInt("Private", 1);
    qa::setupGameDevice(device, settings, qa::GameDeviceParts{qa::defaultAssetsFolder(), {}});
    // The first frames make the room client that the room screen subscribes to when shown.
    for (int i = 0; i < 3; ++i) device.frame();
    openReveal(device.scene());

    qa::frontend::WindowOptions options;
    options.soundFolder = qa::defaultAssetsFolder() / "sounds";
    options.softwareRenderer = software;
    options.vsync = false;
    qa::frontend::Window window(device, options);
    std::printf("  %-10s", window.rendererName().c_str());

    auto& shown = device.scene().require("RoomCanvas/ShowAnswerCanvas/ShowAnswer").requireLabel();
    auto& notice = device.scene().require("Notices/Warning");
    std::vector<double> ms;
    for (int i = 0; i < kWarmUp + kFrames; ++i) {
        notice.SetActive(false);  // the failed connection's notice is not part of this screen
        if (i % 30 == 0) shown.text = std::string(names[(i / 30) % 6]) + " : " + answers[(i / 30) % 6];
        window.interaction().pointerMove(qa::frontend::Point{static_cast<float>(80 + i % 300), static_cast<float>(260 + i % 420)});
        auto start = Clock::now();
        window.step();
        if (i >= kWarmUp) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    device.shutdown();
    return figures(ms);
}

}  // namespace

int main() {
    std::string whyNot;
    auto display = qa::frontend::VirtualDisplay::start(whyNot, 1280, 720);
    if (!display) {
        std::fprintf(stderr, "bench_frontend_reveal: %s\n", whyNot.c_str());
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::printf("frame time at 1280x720, the game's room scene: 6 cards filled, reveal view open, %d frames\n", kFrames);
    for (bool software : {false, true}) {
        auto data = std::filesystem::temp_directory_path() /
                    ("qa-bench-reveal-" + std::to_string(getpid()) + (software ? "-sw" : "-gl"));
        auto f = measure(software, data);
        std::printf("median %6.2f ms   p99 %6.2f ms   worst %6.2f ms\n", f.median, f.p99, f.worst);
        std::filesystem::remove_all(data);
    }
    return 0;
}
