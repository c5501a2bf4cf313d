#include "platform/core/Clock.h"

#include <stdexcept>

namespace qa {

DeviceClock::DeviceClock(Mode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}

void DeviceClock::tick() {
    if (mode_ == Mode::Wall) now_ = std::chrono::steady_clock::now() - start_;
}

void DeviceClock::advance(Seconds by) {
    if (mode_ != Mode::Manual) throw std::logic_error("the device clock only advances by hand in manual mode");
    if (by.count() < 0) throw std::invalid_argument("the device clock cannot go back");
    now_ += toDeviceTime(by);
}

}  // namespace qa
