#pragma once
// What the desktop keyboard reaches besides typing: Tab walks the fields of the dialog in
// front, Enter in a one-line field taps that dialog's confirming button, and the arrow and page keys
// outside a field tap the page buttons of the dialog in front (the tutorial, the saved answers). Every target
// is a control a tap could reach right now, so a key never acts behind a notice. Pure
// functions over a Placement, like the hit test.

#include "frontend/model/Placement.h"

namespace qa::frontend {

// The dialog that holds `object`: its nearest ancestor named like one (see isDialog).
const SceneObject* dialogOf(const SceneObject& object);

// The input field after `focused` (before it, `backwards`) among the reachable fields of the
// dialog that holds `focused`, wrapping around; without a focused field, the first (last)
// field of the topmost dialog that has one. nullptr when there is none.
SceneObject* nextField(const Placement& placement, const SceneObject* focused, bool backwards);

// The button that confirms the dialog holding `field`: its "ConfirmButton", "PostButton",
// "OKButton" or "FinishButton", when a tap could reach it. nullptr otherwise.
SceneObject* confirmButton(const Placement& placement, const SceneObject& field);

// The page button of the topmost dialog that has one a tap could reach: "NextArrow" or
// "ForwardButton" forward, "PreviousArrow" or "BackButton" back.
SceneObject* pageButton(const Placement& placement, bool forward);

}  // namespace qa::frontend
