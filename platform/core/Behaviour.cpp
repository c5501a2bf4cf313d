/*
 * Lets a behaviour register operations by name and schedules them on the scene's device clock, so
 * 1.5 seconds falls due 1,500,000,000 ns from now.
 */
#include "platform/core/Behaviour.h"

#include "platform/core/Scene.h"

#include <stdexcept>

namespace qa {

Behaviour::Behaviour(SceneObject& owner) : owner_(owner) {}

// Clears the flag that callLater passed along with each pending call.
Behaviour::~Behaviour() { *alive_ = false; }

void Behaviour::allowCallLater(std::string name, std::function<void()> operation) {
    laterCalls_[std::move(name)] = std::move(operation);
}

void Behaviour::callLater(std::string_view method, double seconds) {
    auto it = laterCalls_.find(method);
    if (it == laterCalls_.end())
        throw std::logic_error("callLater: " + owner_.path() + " has no operation \"" + std::string(method) + "\"");
    auto& scene = owner_.scene();
    auto due = scene.clock().now() + DeviceClock::toDeviceTime(Seconds(seconds));
    scene.scheduler().schedule(due, alive_, it->second, std::string(method));
}

}  // namespace qa
