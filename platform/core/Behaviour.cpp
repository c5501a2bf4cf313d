#include "platform/core/Behaviour.h"

#include "platform/core/Scene.h"

#include <stdexcept>

namespace qa {

Behaviour::Behaviour(SceneObject& owner) : owner_(owner) {}

Behaviour::~Behaviour() { *alive_ = false; }

void Behaviour::invokable(std::string name, std::function<void()> operation) {
    invokables_[std::move(name)] = std::move(operation);
}

void Behaviour::Invoke(std::string_view method, double seconds) {
    auto it = invokables_.find(method);
    if (it == invokables_.end())
        throw std::logic_error("Invoke: " + owner_.path() + " has no operation \"" + std::string(method) + "\"");
    auto& scene = owner_.scene();
    auto due = scene.clock().now() + DeviceClock::toDeviceTime(Seconds(seconds));
    scene.scheduler().schedule(due, alive_, it->second, std::string(method));
}

}  // namespace qa
