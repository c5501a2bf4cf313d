/*
 * Looks scene objects up by path, then works their controls or reads their state. The actions go
 * through `reachable`, which adds the interactable and cover checks to `existing`; the readings
 * skip both checks, so they also work on an object that could not be tapped. A refused action
 * throws before it has changed the control. Each call looks its path up afresh and keeps no object
 * for the next one.
 */
#include "platform/device/Driver.h"

#include "platform/device/Device.h"

#include <chrono>
#include <thread>

namespace qa {

SceneObject& Driver::existing(std::string_view path) const {
    auto* object = device_.scene().find(path);
    if (!object) throw DriverError("no object \"" + std::string(path) + "\"");
    return *object;
}

SceneObject& Driver::reachable(std::string_view path) {
    auto& object = existing(path);
    if (!object.interactable()) throw DriverError("\"" + std::string(path) + "\" is not shown or not interactable");
    // An empty `std::function` would throw when called, so a driver made without a cover check
    // stops here.
    if (!covered_) return object;
    if (auto* cover = covered_(device_.scene().root(), object))
        throw DriverError("\"" + std::string(path) + "\" is covered by \"" + cover->path() + "\"");
    return object;
}

void Driver::tap(std::string_view path) {
    auto& object = reachable(path);
    if (object.button) {
        // The button has a flag of its own, tested besides the object's `interactable()`.
        if (!object.button->interactable) throw DriverError("\"" + std::string(path) + "\" is disabled");
        object.button->binding();
    } else if (object.toggle) {
        // In a group a tap only ever switches on: the left side is true whatever the state.
        // Without a group the state flips, so on gives false and off gives true.
        object.toggle->set(!object.toggle->group.empty() || !object.toggle->isOn());
    } else {
        throw DriverError("\"" + std::string(path) + "\" cannot be tapped");
    }
}

void Driver::type(std::string_view path, std::string text) {
    auto& object = reachable(path);
    if (!object.input) throw DriverError("\"" + std::string(path) + "\" is not an input field");
    object.input->setTyped(std::move(text));
}

void Driver::toggle(std::string_view path, bool on) {
    auto& object = reachable(path);
    if (!object.toggle) throw DriverError("\"" + std::string(path) + "\" is not a toggle");
    object.toggle->set(on);
}

void Driver::choose(std::string_view path, int option) {
    auto& object = reachable(path);
    if (!object.dropdown) throw DriverError("\"" + std::string(path) + "\" is not a drop-down");
    // With 3 options 0 to 2 pass; an empty list refuses every index.
    if (option < 0 || option >= static_cast<int>(object.dropdown->options.size()))
        throw DriverError("\"" + std::string(path) + "\" has no option " + std::to_string(option));
    object.dropdown->choose(option);
}

std::string Driver::label(std::string_view path) const {
    auto* object = &existing(path);
    // A field's label is only the style of its text.
    if (object->input) return object->input->text;
    if (object->label) return object->label->text;
    throw DriverError("\"" + std::string(path) + "\" has no text");
}

std::string Driver::picture(std::string_view path) const {
    auto* object = device_.scene().find(path);
    if (!object || !object->image) throw DriverError("\"" + std::string(path) + "\" is not an image");
    return object->image->picture ? object->image->picture->id : std::string();
}

bool Driver::shown(std::string_view path) const {
    auto* object = device_.scene().find(path);
    return object && object->shown();
}

bool Driver::toggleOn(std::string_view path) const {
    auto* object = device_.scene().find(path);
    if (!object || !object->toggle) throw DriverError("\"" + std::string(path) + "\" is not a toggle");
    return object->toggle->isOn();
}

Color Driver::colour(std::string_view path) const {
    auto& object = existing(path);
    if (!object.image) throw DriverError("\"" + std::string(path) + "\" is not an image");
    return object.image->color;
}

float Driver::opacity(std::string_view path) const {
    float alpha = 1;
    // Groups multiply on the way up: 0.5 inside 0.5 gives 0.25.
    for (auto* o = &existing(path); o; o = o->parent())
        if (o->opacity) alpha *= o->opacity->alpha;
    return alpha;
}

std::vector<std::string> Driver::shownChildren(std::string_view path) const {
    std::vector<std::string> names;
    // `shownSelf` asks the child alone, so children of a hidden parent are still listed.
    for (auto& child : existing(path).children())
        if (child->shownSelf() && !child->destroyed()) names.push_back(child->name());
    return names;
}

void Driver::frames(int count) {
    for (int i = 0; i < count; ++i) device_.frame();
}

// `done` is tested before the first frame, so a condition that already holds runs none. It can be
// called twice per frame and should have no side effects.
bool Driver::runUntil(const std::function<bool()>& done, Seconds wallLimit) {
    auto until =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(wallLimit);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        device_.frame();
        // The short sleep lets other threads work instead of spinning through frames.
        if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

void Driver::advance(Seconds by) {
    // The clock moves first, or the frame would still see the old time.
    device_.clock().advance(by);
    device_.frame();
}

}  // namespace qa
