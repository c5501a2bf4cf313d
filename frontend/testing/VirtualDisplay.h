#pragma once
// An Xvfb server for the tests and benchmarks that open a real window on a machine without a
// screen. It picks a free display number itself (-displayfd), points DISPLAY at it, and ends
// with this object; it is also killed if the process dies first, so no server outlives a run.

#include <sys/types.h>
#include <memory>
#include <string>

namespace qa::frontend {

class VirtualDisplay {
public:
    // nullptr, with the reason in `whyNot`, when there is no Xvfb or it does not come up.
    static std::unique_ptr<VirtualDisplay> start(std::string& whyNot, int width = 1280, int height = 720);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& display() const { return display_; }

private:
    VirtualDisplay(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
    pid_t pid_;
    std::string display_;
};

}  // namespace qa::frontend
