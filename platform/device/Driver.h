#pragma once
// The headless driver: acts on a device the way a player does, through the same bindings a
// tap in the window runs. Every action names an object by its scene path and fails with a
// `DriverError` when the object is missing, hidden, or lacks the control it needs, so a test
// never passes by poking at something the player could not reach. Main thread of the device.

#include "platform/core/Clock.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qa {

class Device;
class SceneObject;

class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Driver {
public:
    explicit Driver(Device& device) : device_(device) {}

    void tap(std::string_view path);                    // a button, or a toggle (switches it on / flips it)
    void type(std::string_view path, std::string text);  // replaces the input field's text, within its limit
    void toggle(std::string_view path, bool on);
    void choose(std::string_view path, int option);
    std::string label(std::string_view path) const;     // a label's text, or an input field's text
    std::string picture(std::string_view path) const;   // the id of an image's picture, empty when none
    bool shown(std::string_view path) const;            // false also when the object does not exist
    bool toggleOn(std::string_view path) const;

    void frames(int count);
    // Runs frames until `done` holds or `wallLimit` of real time has passed; true when it held.
    bool runUntil(const std::function<bool()>& done, Seconds wallLimit = Seconds(5));
    // Moves a manual clock and runs one frame, so what fell due has run on return.
    void advance(Seconds by);

private:
    SceneObject& reachable(std::string_view path) const;
    Device& device_;
};

}  // namespace qa
