#pragma once
// Which object a pointer reaches. As on a phone's touch screen, the topmost
// object under the point that catches taps (one with a control, or a visible image) takes the
// tap, and hands it to the nearest control at or above it: a label or icon on a button gives
// the tap to the button, and a dialog's background panel swallows taps meant for the screen
// beneath. Objects scrolled out of a list's clip are not there. Pure functions over a
// Placement; the window and the tests call the same ones.

#include "frontend/model/Placement.h"

#include <string_view>

namespace qa::frontend {

// An object with a button, toggle, drop-down or input field.
bool hasControl(const SceneObject& object);

// Whether a tap on this control would act: it is interactable and not a disabled button.
bool acceptsTaps(const SceneObject& control);

// The control a tap at `p` reaches, or nullptr when it reaches none. The control may still
// refuse the tap (a disabled button, a group that forbids taps): the caller checks.
SceneObject* tapTarget(const Placement& placement, Point p);

// The innermost scrolling vertical layout under `p`, or nullptr.
SceneObject* scrollTarget(const Placement& placement, Point p);

// The button that Escape (or the phone's back key) taps: the close control of the topmost
// shown dialog, i.e. an object named "...Canvas", "...Warning" or "...Panel" with a direct
// child "CloseButton" (or else "BackButton") that has a button a tap could reach right now.
SceneObject* escapeButton(const Placement& placement);

}  // namespace qa::frontend
