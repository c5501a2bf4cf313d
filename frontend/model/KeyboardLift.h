#pragma once
// While the on-screen keyboard covers part of the page, the dialog being typed in moves so
// that its focused field (the remaining-characters line is inside the field's box) and its
// confirming button stay in the part of the screen still visible. The dialog's contents move
// together; a backdrop covering the whole screen stays where it is, so the rest of the screen
// keeps its place and size. When the field and the button cannot both fit as the dialog has
// them, one above the other, the field goes to the top of the visible part and the button comes
// up under it, in front of what lies between; a field too tall even for that is made shorter
// (its text keeps the caret's line in view, its remaining-characters line stays at its
// bottom). Pure functions over a Placement.

#include "frontend/model/Placement.h"

#include <vector>

namespace qa::frontend {

// One object of the dialog, moved down by `dy` (negative: up) with everything in it and made
// `dh` taller (negative: shorter), through its `adjust`; `toFront` draws it, and lets it take
// taps, over the rest.
struct Lift {
    SceneObject* object = nullptr;
    float dy = 0;
    float dh = 0;
    bool toFront = false;
    bool operator==(const Lift&) const = default;
};

// The moves that keep `field` and its dialog's confirming button inside `visible` (reference
// units); none when they are inside already or the field is in no dialog.
std::vector<Lift> keyboardLifts(const Placement& placement, SceneObject& field, const Box& visible);

}  // namespace qa::frontend
