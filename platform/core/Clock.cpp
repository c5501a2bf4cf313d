#include "platform/core/Clock.h"

#include <cmath>
#include <stdexcept>

namespace qa {

DeviceClock::DeviceClock(Mode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}

void DeviceClock::tick() {
    if (mode_ == Mode::Wall) now_ = std::chrono::steady_clock::now() - start_;
}

void DeviceClock::advance(Seconds by) {
    if (mode_ != Mode::Manual) throw std::logic_error("the device clock only advances by hand in manual mode");
    if (!std::isfinite(by.count()) || by.count() < 0)
        throw std::invalid_argument("the device clock moves only forward by a finite time");
    // Past this the nanosecond count would wrap and no timer would ever fall due again.
    if (by >= std::chrono::duration<double>(DeviceTime::max() - now_))
        throw std::overflow_error("the device clock cannot run that far");
    now_ += toDeviceTime(by);
}

}  // namespace qa
