#include "frontend/model/HitTest.h"

#include "platform/core/SceneObject.h"

#include <array>

namespace qa::frontend {
namespace {

bool catchesTaps(const Placed& p) {
    auto& o = *p.object;
    if (hasControl(o)) return true;
    return o.image && o.image->color.a > 0 && p.alpha > 0;
}

bool under(const Placed& p, Point at) { return p.box.contains(at) && p.clip.contains(at); }

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool dialogName(std::string_view name) {
    return endsWith(name, "Canvas") || endsWith(name, "Warning") || endsWith(name, "Panel");
}

bool reachableButton(const Placement& placement, SceneObject* candidate) {
    if (!candidate || !candidate->button || !acceptsTaps(*candidate)) return false;
    auto* placed = placement.find(candidate);
    if (!placed) return false;
    Point centre{placed->box.x + placed->box.w / 2, placed->box.y + placed->box.h / 2};
    return tapTarget(placement, centre) == candidate;
}

}  // namespace

bool hasControl(const SceneObject& o) { return o.button || o.toggle || o.dropdown || o.input; }

bool acceptsTaps(const SceneObject& o) { return o.interactable() && !(o.button && !o.button->interactable); }

SceneObject* tapTarget(const Placement& placement, Point p) {
    auto& objects = placement.objects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (!under(*it, p) || !catchesTaps(*it)) continue;
        for (auto* o = it->object; o; o = o->parent())
            if (hasControl(*o)) return o;
        return nullptr;
    }
    return nullptr;
}

SceneObject* scrollTarget(const Placement& placement, Point p) {
    auto& objects = placement.objects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        auto& o = *it->object;
        if (o.layout && o.layout->scroll && under(*it, p)) return &o;
    }
    return nullptr;
}

SceneObject* escapeButton(const Placement& placement) {
    static constexpr std::array<std::string_view, 2> closers{"CloseButton", "BackButton"};
    auto& objects = placement.objects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (!dialogName(it->object->name())) continue;
        for (auto name : closers) {
            auto* button = it->object->child(name);
            if (reachableButton(placement, button)) return button;
        }
    }
    return nullptr;
}

}  // namespace qa::frontend
