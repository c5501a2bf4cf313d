/*
 * Finds the control a key acts on, from the placement's tree-ordered list and the parent links
 * above each object. Fields and confirming buttons must accept taps and be reachable in the given
 * placement, so one that a tap cannot reach is passed over. Nothing is kept between calls, and a
 * result is only as current as its placement.
 */
#include "frontend/model/KeyTargets.h"

#include "frontend/model/HitTest.h"
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <vector>

namespace qa::frontend {
namespace {

bool within(const SceneObject& object, const SceneObject* ancestor) {
    for (auto* o = &object; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

bool reachableField(const Placement& placement, const SceneObject& o) {
    return o.input && acceptsTaps(o) && reachable(placement, o);
}

// The reachable fields of `dialog` in tree order; of the topmost dialog with any when it is
// nullptr.
std::vector<SceneObject*> fieldsOf(const Placement& placement, const SceneObject* dialog) {
    std::vector<SceneObject*> fields;
    for (auto& placed : placement.objects())
        if (reachableField(placement, *placed.object) && (!dialog || within(*placed.object, dialog)))
            fields.push_back(placed.object);
    if (dialog || fields.empty()) return fields;
    // Without a focused field: the fields of the dialog drawn last that holds one.
    const SceneObject* top = dialogOf(*fields.back());
    std::erase_if(fields, [&](SceneObject* f) { return dialogOf(*f) != top; });
    return fields;
}

}  // namespace

const SceneObject* dialogOf(const SceneObject& object) {
    for (auto* o = object.parent(); o; o = o->parent())
        if (isDialog(*o)) return o;
    return nullptr;
}

SceneObject* nextField(const Placement& placement, const SceneObject* focused, bool backwards) {
    // A focused field outside any dialog gives nullptr here too, and the search then runs as if
    // nothing had the focus.
    auto fields = fieldsOf(placement, focused ? dialogOf(*focused) : nullptr);
    if (fields.empty()) return nullptr;
    auto at = std::find(fields.begin(), fields.end(), focused);
    if (at == fields.end()) return backwards ? fields.back() : fields.front();
    auto index = static_cast<std::size_t>(at - fields.begin());
    // Going back adds size - 1 instead of subtracting 1, so the unsigned index cannot drop below
    // zero: with three fields, index 0 gives (0 + 2) % 3 = 2.
    return fields[(index + (backwards ? fields.size() - 1 : 1)) % fields.size()];
}

SceneObject* confirmButton(const Placement& placement, const SceneObject& field) {
    auto* dialog = dialogOf(field);
    if (!dialog) return nullptr;
    // The order is a preference; a name whose button cannot be tapped now gives way to the next
    // one.
    for (auto name : {"ConfirmButton", "PostButton", "OKButton", "FinishButton"}) {
        auto* button = dialog->child(name);
        if (button && button->button && acceptsTaps(*button) && reachable(placement, *button)) return button;
    }
    return nullptr;
}

SceneObject* pageButton(const Placement& placement, bool forward) {
    if (forward) return dialogButton(placement, {"NextArrow", "ForwardButton"});
    return dialogButton(placement, {"PreviousArrow", "BackButton"});
}

}  // namespace qa::frontend
