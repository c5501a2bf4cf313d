#pragma once
// The headless driver: acts on a device the way a player does, through the same bindings a
// tap in the window runs. Every action names an object by its scene path and fails with a
// `DriverError` when the object is missing, hidden, or lacks the control it needs, so a test
// never passes by poking at something the player could not reach. A driver given a cover check
// also refuses a control that a shown panel drawn above it covers: a real tap there lands on
// the panel. Judging that needs the scene's layout, which the front end knows and the device
// does not, so the front end's hit test is handed in (frontend::coverOf) rather than included
// here. The automation channel drives that way. Main thread of the device.

#include "platform/core/Clock.h"

#include "platform/core/Components.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qa {

class Device;
class SceneObject;

class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shown object that takes a tap aimed at `control` instead of it, or nullptr.
using CoverCheck = std::function<const SceneObject*(SceneObject& root, const SceneObject& control)>;

class Driver {
public:
    explicit Driver(Device& device, CoverCheck covered = {}) : device_(device), covered_(std::move(covered)) {}

    void tap(std::string_view path);                     // a button, or a toggle (switches it on / flips it)
    void type(std::string_view path, std::string text);  // replaces the input field's text, within its limit
    void toggle(std::string_view path, bool on);
    void choose(std::string_view path, int option);
    std::string label(std::string_view path) const;    // a label's text, or an input field's text
    std::string picture(std::string_view path) const;  // the id of an image's picture, empty when none
    bool shown(std::string_view path) const;           // false also when the object does not exist
    bool toggleOn(std::string_view path) const;
    Color colour(std::string_view path) const;  // an image's colour, opacity in `a`
    // How opaque the object is drawn: its own opacity group's alpha times those above it.
    float opacity(std::string_view path) const;
    // The names of the children whose own flag is shown, in scene order.
    std::vector<std::string> shownChildren(std::string_view path) const;

    void frames(int count);
    // Runs frames until `done` holds or `wallLimit` of real time has passed; true when it held.
    bool runUntil(const std::function<bool()>& done, Seconds wallLimit = Seconds(5));
    // Moves a manual clock and runs one frame, so what fell due has run on return.
    void advance(Seconds by);

private:
    SceneObject& reachable(std::string_view path);
    SceneObject& existing(std::string_view path) const;
    Device& device_;
    CoverCheck covered_;
};

}  // namespace qa
