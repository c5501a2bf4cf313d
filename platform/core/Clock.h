#pragma once
// The device clock every timer of the game runs on. In the game it follows wall time; tests
// and bots switch it to manual and move it only with `advance`, so a 20 s time limit is
// tested without sleeping. Main thread only.

#include <chrono>

namespace qa {

using Seconds = std::chrono::duration<double>;
using DeviceTime = std::chrono::nanoseconds;  // since the device started

class DeviceClock {
public:
    enum class Mode { Wall, Manual };

    explicit DeviceClock(Mode mode = Mode::Wall);

    Mode mode() const { return mode_; }
    DeviceTime now() const { return now_; }

    // Called once per frame: in wall mode the clock catches up with real time.
    void tick();
    // Manual mode only; in wall mode time cannot be pushed ahead by hand.
    void advance(Seconds by);

    static DeviceTime toDeviceTime(Seconds s) { return std::chrono::duration_cast<DeviceTime>(s); }

private:
    Mode mode_;
    std::chrono::steady_clock::time_point start_;
    DeviceTime now_{0};
};

}  // namespace qa
