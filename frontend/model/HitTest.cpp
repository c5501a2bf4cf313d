/*
 * Answers what a point reaches by walking the placement's objects from last to first, the later
 * ones counting as on top. The topmost object that catches the tap is found first, and only then
 * are its parents searched for a control. Cover checks, reachability and the dialog buttons that
 * keys press build on that same lookup, so they agree with what a real tap would do.
 */
#include "frontend/model/HitTest.h"

#include "platform/core/SceneObject.h"

namespace qa::frontend {
namespace {

// A control catches taps even without a visible image. A plain image needs both its own alpha and
// the placed alpha above zero, so a fully faded panel lets taps through.
bool catchesTaps(const Placed& p) {
    auto& o = *p.object;
    if (hasControl(o)) return true;
    return o.image && o.image->color.a > 0 && p.alpha > 0;
}

bool under(const Placed& p, Point at) { return p.box.contains(at) && p.clip.contains(at); }

// The topmost object under `p` that catches taps.
const Placed* topCatcher(const Placement& placement, Point p) {
    auto& objects = placement.objects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (under(*it, p) && catchesTaps(*it)) return &*it;
    return nullptr;
}

// An object counts as inside itself, since the walk starts with the object and not its parent.
bool inside(const SceneObject* object, const SceneObject& ancestor) {
    for (; object; object = object->parent())
        if (object == &ancestor) return true;
    return false;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool reachableButton(const Placement& placement, SceneObject* candidate) {
    return candidate && candidate->button && acceptsTaps(*candidate) && reachable(placement, *candidate);
}

}  // namespace

bool hasControl(const SceneObject& o) { return o.button || o.toggle || o.dropdown || o.input; }

bool acceptsTaps(const SceneObject& o) { return o.interactable() && !(o.button && !o.button->interactable); }

SceneObject* tapTarget(const Placement& placement, Point p) {
    auto* top = topCatcher(placement, p);
    if (!top) return nullptr;
    // Only the catcher's own ancestors are tried. If none has a control the tap ends here and does
    // not fall through to objects beneath.
    for (auto* o = top->object; o; o = o->parent())
        if (hasControl(*o)) return o;
    return nullptr;
}

SceneObject* coveredBy(const Placement& placement, const SceneObject& control) {
    auto* placed = placement.find(&control);
    if (!placed) return nullptr;
    auto visible = placed->box.intersect(placed->clip);
    if (visible.empty()) return nullptr;
    // Aims at the middle of the visible part: a row from y 100 to 160 clipped at 120 is tested at
    // 110, not at its hidden centre 130.
    auto* top = topCatcher(placement, Point{visible.x + visible.w / 2, visible.y + visible.h / 2});
    if (!top || inside(top->object, control)) return nullptr;
    return top->object;
}

SceneObject* scrollTarget(const Placement& placement, Point p) {
    auto& objects = placement.objects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        auto& o = *it->object;
        if (o.layout && o.layout->scroll && under(*it, p)) return &o;
    }
    return nullptr;
}

bool isDialog(const SceneObject& object) {
    const auto& name = object.name();
    return endsWith(name, "Canvas") || endsWith(name, "Warning") || endsWith(name, "Panel");
}

SceneObject* dialogButton(const Placement& placement, std::initializer_list<std::string_view> names) {
    auto& objects = placement.objects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (!isDialog(*it->object)) continue;
        // Dialog order outranks name order: a later name in the topmost dialog beats the first
        // name in one below it.
        for (auto name : names) {
            auto* button = it->object->child(name);
            if (reachableButton(placement, button)) return button;
        }
    }
    return nullptr;
}

SceneObject* escapeButton(const Placement& placement) { return dialogButton(placement, {"CloseButton", "BackButton"}); }

bool reachable(const Placement& placement, const SceneObject& control) {
    auto* placed = placement.find(&control);
    if (!placed) return false;
    Point centre{placed->box.x + placed->box.w / 2, placed->box.y + placed->box.h / 2};
    // Stricter than coveredBy: the middle of the whole box is tested, unclipped, and a nested
    // control that takes the tap there makes the outer one unreachable.
    return tapTarget(placement, centre) == &control;
}

const SceneObject* coverOf(SceneObject& root, const SceneObject& control) {
    Placement placement;
    placement.rebuild(root);
    // The result points to a scene object, not into the local placement, so it outlives this call.
    return coveredBy(placement, control);
}

}  // namespace qa::frontend
