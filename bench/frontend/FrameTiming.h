#pragma once
// What both frame-time benchmarks share: the timed loop over whole window steps (events, the
// device frame, drawing and presenting, without the 60 fps pacing), the figures it prints, and
// a main that runs one measurement per renderer on a virtual display.

#include "frontend/Window.h"
#include "frontend/testing/VirtualDisplay.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qa::bench {

inline constexpr int kWarmUp = 60;
inline constexpr int kFrames = 1200;

struct Figures {
    double median, p99, worst;
};

inline Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
    };
    return Figures{at(0.5), at(0.99), ms.back()};
}

// Times kFrames steps after kWarmUp, calling change(i) before each step so that every frame
// has something new to draw.
template <class Change>
Figures timeFrames(frontend::Window& window, Change change) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    for (int i = 0; i < kWarmUp + kFrames; ++i) {
        change(i);
        auto start = Clock::now();
        window.step();
        if (i >= kWarmUp) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return figures(ms);
}

// Starts the virtual display, then prints measure(software, dataFolder) on the hardware and
// on the software renderer, each with a data folder of its own that is removed afterwards.
template <class Measure>
int runOnBothRenderers(const char* program, const std::string& title, Measure measure) {
    std::string whyNot;
    auto display = frontend::VirtualDisplay::start(whyNot, 1280, 720);
    if (!display) {
        std::fprintf(stderr, "%s: %s\n", program, whyNot.c_str());
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::printf("%s, %d frames\n", title.c_str(), kFrames);
    for (bool software : {false, true}) {
        auto data = std::filesystem::temp_directory_path() /
                    (std::string(program) + "-" + std::to_string(getpid()) + (software ? "-sw" : "-gl"));
        Figures f = measure(software, data);
        std::printf("median %6.2f ms   p99 %6.2f ms   worst %6.2f ms\n", f.median, f.p99, f.worst);
        std::filesystem::remove_all(data);
    }
    return 0;
}

// The window options both benchmarks draw with: no vsync, so a frame's time is its own.
inline frontend::WindowOptions benchWindowOptions(const std::filesystem::path& soundFolder, bool software) {
    frontend::WindowOptions options;
    options.soundFolder = soundFolder;
    options.softwareRenderer = software;
    options.vsync = false;
    return options;
}

}  // namespace qa::bench
