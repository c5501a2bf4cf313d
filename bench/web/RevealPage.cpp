// The page's frame time on the game's busiest screen: the game set up as the page sets it up,
// the reveal view open over six filled cards (bench/frontend/RevealScene), and an answer that
// changes every half second. Each animation frame runs the page's whole step (device frame and
// drawing) and then reads one pixel back, which makes the browser finish drawing the frame
// before the time is taken. A frame that looks like the one before is not drawn again, so the
// frames that were drawn are also counted apart. After the frames it publishes the figures as
// `Module.qaBench` (milliseconds per frame) for bench/web/run.py to print.

#include "bench/frontend/RevealScene.h"
#include "frontend/web/PageWindow.h"
#include "launcher/GameSetup.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/settings/Settings.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWarmUp = 60;
constexpr int kFrames = 600;

// clang-format off
EM_JS(void, qa_bench_flush, (), { document.getElementById("game").getContext("2d").getImageData(0, 0, 1, 1); });
EM_JS(int, qa_bench_frames_drawn, (), { return Module.qaCanvas.framesDrawn; });
EM_JS(void, qa_bench_publish, (double p50, double p99, double worst, int frames, double drawnP50, double drawnP99, int drawn), {
    Module.qaBench = {p50: p50, p99: p99, worst: worst, frames: frames, drawnP50: drawnP50, drawnP99: drawnP99, drawn: drawn};
});
// clang-format on

struct Bench {
    qa::Device* device;
    qa::frontend::PageWindow* page;
    qa::Label* shown;
    qa::SceneObject* notice;
    std::vector<double> times, drawnTimes;
    int frame = 0;
};

double at(std::vector<double> sorted, double share) {
    std::sort(sorted.begin(), sorted.end());
    auto i = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

EM_BOOL frame(double millis, void* data) {
    auto& b = *static_cast<Bench*>(data);
    b.notice->setShown(false);  // the failed connection's notice is not part of this screen
    if (b.frame % 30 == 0)
        b.shown->text = std::string(qa::bench::revealNames[(b.frame / 30) % 6]) + " : " +
                        qa::bench::revealAnswers[(b.frame / 30) % 6];
    int drawnBefore = qa_bench_frames_drawn();
    double start = emscripten_get_now();
    b.page->step(millis);
    qa_bench_flush();
    double spent = emscripten_get_now() - start;
    if (++b.frame > kWarmUp) {
        b.times.push_back(spent);
        if (qa_bench_frames_drawn() != drawnBefore) b.drawnTimes.push_back(spent);
    }
    if (b.frame < kWarmUp + kFrames) return EM_TRUE;
    if (b.drawnTimes.empty()) b.drawnTimes.push_back(0);
    qa_bench_publish(at(b.times, 0.5), at(b.times, 0.99), *std::max_element(b.times.begin(), b.times.end()),
                     static_cast<int>(b.times.size()), at(b.drawnTimes, 0.5), at(b.drawnTimes, 0.99),
                     static_cast<int>(b.drawnTimes.size()));
    return EM_FALSE;
}

void start() {
    qa::Settings settings;
    settings.dataDir = "/bench";
    settings.server = "ws://127.0.0.1:9";  // nobody there: the start-up's connection fails at once
    auto* device = new qa::Device(qa::DeviceOptions{settings.dataDir, qa::DeviceClock::Mode::Wall, 1, false, "bench"});
    device->prefs().setInt("Private", 1);
    qa::setupGameDevice(*device, settings, qa::GameDeviceParts{"/assets", {}, {}});
    for (int i = 0; i < 3; ++i) device->frame();
    qa::bench::openReveal(device->scene());
    auto* bench = new Bench{device,
                            new qa::frontend::PageWindow(*device),
                            &device->scene().require("RoomCanvas/ShowAnswerCanvas/ShowAnswer").requireLabel(),
                            &device->scene().require("Notices/Warning"),
                            {},
                            {},
                            0};
    emscripten_request_animation_frame_loop(&frame, bench);
}

}  // namespace

int main() {
    try {
        start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the reveal benchmark cannot start: %s\n", e.what());
        return 1;
    }
    return 0;
}
