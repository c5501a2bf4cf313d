// Frame time of the game's busiest screen at 1280x720 on a virtual display: the real room
// scene (every scene of the game loaded as qagame loads them), six player cards filled through
// the room screen's own card code with avatars, names, signatures and marks, and the reveal view
// open over them with six name buttons, the question and an answer that changes every half
// second as if a player tapped the names in turn. Each frame is the whole step: events, the
// device frame, drawing and presenting, without the 60 fps pacing. Prints median, p99 and worst
// frame for each renderer. Run it from a release build.

#include "bench/frontend/FrameTiming.h"
#include "bench/frontend/RevealScene.h"
#include "launcher/GameSetup.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/settings/Settings.h"

namespace {

using qa::bench::Figures;

Figures measure(bool software, const std::filesystem::path& data) {
    qa::Settings settings;
    settings.dataDir = data;
    settings.server = "ws://127.0.0.1:9";  // nobody there: the start-up's connection fails at once
    qa::Device device(qa::DeviceOptions{data, qa::DeviceClock::Mode::Wall, 1, false, "bench"});
    device.prefs().setInt("Private", 1);
    qa::setupGameDevice(device, settings, qa::GameDeviceParts{qa::defaultAssetsFolder(), {}, {}});
    // The first frames make the room client that the room screen subscribes to when shown.
    for (int i = 0; i < 3; ++i) device.frame();
    qa::bench::openReveal(device.scene());

    qa::frontend::Window window(device, qa::bench::benchWindowOptions(qa::defaultAssetsFolder() / "sounds", software));
    std::printf("  %-10s", window.rendererName().c_str());

    auto& shown = device.scene().require("RoomCanvas/ShowAnswerCanvas/ShowAnswer").requireLabel();
    auto& notice = device.scene().require("Notices/Warning");
    Figures f = qa::bench::timeFrames(window, [&](int i) {
        notice.setShown(false);  // the failed connection's notice is not part of this screen
        if (i % 30 == 0)
            shown.text =
                std::string(qa::bench::revealNames[(i / 30) % 6]) + " : " + qa::bench::revealAnswers[(i / 30) % 6];
        window.interaction().pointerMove(
            qa::frontend::Point{static_cast<float>(80 + i % 300), static_cast<float>(260 + i % 420)});
    });
    device.shutdown();
    return f;
}

}  // namespace

int main() {
    return qa::bench::runOnBothRenderers(
        "bench_frontend_reveal", "frame time at 1280x720, the game's room scene: 6 cards filled, reveal view open",
        measure);
}
