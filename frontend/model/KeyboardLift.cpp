#include "frontend/model/KeyboardLift.h"

#include "frontend/model/KeyTargets.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

#include <algorithm>

namespace qa::frontend {
namespace {

constexpr float kMargin = 16;    // between the visible part's edge and what must be seen
constexpr float kGap = 12;       // between the field and a button brought up under it
constexpr float kShortest = 64;  // a field made shorter for the keyboard keeps a line or two

bool backdrop(const Box& box, const Box& screen) { return box.w >= screen.w - 1 && box.h >= screen.h - 1; }

}  // namespace

std::vector<Lift> keyboardLifts(const Placement& placement, SceneObject& field, const Box& visible) {
    auto* dialog = dialogOf(field);
    auto* placedField = placement.find(&field);
    if (!dialog || !placedField) return {};
    auto* confirm = confirmButton(placement, field);
    auto* placedConfirm = confirm ? placement.find(confirm) : nullptr;

    Box fieldBox = placedField->box;
    float top = fieldBox.y,
          bottom = placedConfirm ? std::max(fieldBox.bottom(), placedConfirm->box.bottom()) : fieldBox.bottom();
    // Within the layout: where the page shows bars beside it, nothing is lifted into them.
    auto screen = Box::reference(field.scene().orientation());
    auto seen = visible.intersect(screen);
    float low = seen.y + kMargin, high = seen.bottom() - kMargin;
    if (top >= low && bottom <= high) return {};

    bool fits = bottom - top <= high - low;
    float dy = fits ? (bottom > high ? high - bottom : low - top) : low - top;
    std::vector<Lift> lifts;
    for (auto& child : dialog->children()) {
        auto* placed = placement.find(child.get());
        if (placed && !backdrop(placed->box, screen)) lifts.push_back(Lift{child.get(), dy, 0, false});
    }
    if (fits) return lifts;
    float buttonRoom = placedConfirm ? kGap + placedConfirm->box.h : 0;
    float height = std::min(fieldBox.h, std::max(kShortest, high - low - buttonRoom));
    if (height < fieldBox.h) lifts.push_back(Lift{&field, 0, height - fieldBox.h, false});
    if (placedConfirm) lifts.push_back(Lift{confirm, fieldBox.y + height + kGap - placedConfirm->box.y, 0, true});
    return lifts;
}

}  // namespace qa::frontend
