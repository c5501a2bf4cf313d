#pragma once
// Which object a pointer reaches. As on a phone's touch screen, the topmost
// object under the point that catches taps (one with a control, or a visible image) takes the
// tap, and hands it to the nearest control at or above it: a label or icon on a button gives
// the tap to the button, and a dialog's background panel swallows taps meant for the screen
// beneath. Objects scrolled out of a list's clip are not there. Pure functions over a
// Placement; the window and the tests call the same ones.

#include "frontend/model/Placement.h"

#include <initializer_list>
#include <string_view>

namespace qa::frontend {

// An object with a button, toggle, drop-down or input field.
bool hasControl(const SceneObject& object);

// Whether a tap on this control would act: it is interactable and not a disabled button.
bool acceptsTaps(const SceneObject& control);

// The control a tap at `p` reaches, or nullptr when it reaches none. The control may still
// refuse the tap (a disabled button, a group that forbids taps): the caller checks.
SceneObject* tapTarget(const Placement& placement, Point p);

// The object drawn above `control` that takes a tap aimed at the middle of the control's
// visible part, or nullptr when such a tap reaches the control (or something inside it). A
// control with nothing visible to aim at (no size, scrolled out of its list, not placed) is
// covered by nothing: there is no tap to block.
SceneObject* coveredBy(const Placement& placement, const SceneObject& control);

// The innermost scrolling vertical layout under `p`, or nullptr.
SceneObject* scrollTarget(const Placement& placement, Point p);

// Whether the object is a dialog: named "...Canvas", "...Warning" or "...Panel".
bool isDialog(const SceneObject& object);

// A button of the topmost shown dialog that a tap could reach right now: the dialog's direct
// child by the first of `names` it has with such a button. Dialogs whose buttons are covered
// are passed over.
SceneObject* dialogButton(const Placement& placement, std::initializer_list<std::string_view> names);

// The button that Escape (or the phone's back key) taps: the close control of the topmost
// shown dialog, its "CloseButton" (or else "BackButton").
SceneObject* escapeButton(const Placement& placement);

// coveredBy over the scene as it is laid out now: the headless driver's cover check.
const SceneObject* coverOf(SceneObject& root, const SceneObject& control);

// Whether a tap aimed at the middle of the control would reach it now.
bool reachable(const Placement& placement, const SceneObject& control);

}  // namespace qa::frontend
