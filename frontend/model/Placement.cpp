/*
 * Flattens the scene tree into a list by recursion: each object is appended before its children,
 * which inherit its box as origin, its clip and its multiplied alpha. A parent with a layout
 * stacks its children, others place them by their own rects. The index maps each object to its
 * slot in the list and has to be renewed whenever entries move, as bringToFront does.
 */
#include "frontend/model/Placement.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

#include <algorithm>

namespace qa::frontend {
namespace {
bool visibleChild(const SceneObject& o) { return o.shownSelf() && !o.destroyed(); }
Rect adjusted(const SceneObject& o) {
    auto& r = o.rect;
    auto& a = o.adjust;
    return Rect{r.x + a.x, r.y + a.y, r.w + a.w, r.h + a.h};
}

bool inside(const SceneObject& object, const SceneObject& ancestor) {
    for (auto* o = &object; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}
}  // namespace

void Placement::rebuild(SceneObject& root) {
    objects_.clear();
    index_.clear();
    // The root only supplies the starting box, clip and alpha; it gets no entry itself, so find
    // returns nullptr for it.
    Placed top{&root, Box::reference(root.scene().orientation()), Box::unbounded(), 1, 0};
    placeChildren(root, top);
}

const Placed* Placement::find(const SceneObject* object) const {
    auto it = index_.find(object);
    return it == index_.end() ? nullptr : &objects_[it->second];
}

void Placement::place(SceneObject& object, Box box, Box clip, float alpha) {
    if (object.opacity) alpha *= object.opacity->alpha;
    auto slot = objects_.size();
    objects_.push_back(Placed{&object, box, clip, alpha, 0});
    index_[&object] = slot;
    // A copy: placing the children grows the list and moves its elements.
    auto at = objects_[slot];
    // Written through the slot number, which stays right when the list reallocates during the
    // recursion.
    objects_[slot].contentHeight = placeChildren(object, at);
}

float Placement::placeChildren(SceneObject& parent, const Placed& at) {
    if (parent.layout) return stackChildren(parent, at);
    for (auto* c : parent.childrenInDrawOrder()) {
        auto r = adjusted(*c);
        place(*c, Box{at.box.x + r.x, at.box.y + r.y, r.w, r.h}, at.clip, at.alpha);
    }
    return 0;
}

// The layout puts its shown children one under the other; a child keeps its own x (inside
// the padding), height, and width unless it gives none, when it spans the layout.
float Placement::stackChildren(SceneObject& parent, const Placed& at) {
    auto& layout = *parent.layout;
    float content = layout.padding;
    bool first = true;
    for (auto& c : parent.children()) {
        if (!visibleChild(*c)) continue;
        if (!first) content += layout.spacing;
        content += c->rect.h;
        first = false;
    }
    content += layout.padding;

    // The range depends on the content summed above, so this comes before any child is placed:
    // content 500 in a box 300 high allows offsets 0 to 200, and content that fits forces 0.
    if (layout.scroll) layout.scrollOffset = std::clamp(layout.scrollOffset, 0.0f, std::max(0.0f, content - at.box.h));
    float offset = layout.scroll ? layout.scrollOffset : 0;
    // Intersecting with the inherited clip keeps a nested list inside the outer one as well.
    Box clip = layout.scroll ? at.clip.intersect(at.box) : at.clip;

    float y = at.box.y + layout.padding - offset;
    for (auto& c : parent.children()) {
        if (!visibleChild(*c)) continue;
        auto r = adjusted(*c);
        float width = r.w > 0 ? r.w : at.box.w - 2 * layout.padding;
        place(*c, Box{at.box.x + layout.padding + r.x, y, width, r.h}, clip, at.alpha);
        y += r.h + layout.spacing;
    }
    return content;
}

// An object's subtree is the run of entries from it on, in tree order.
void Placement::bringToFront(const SceneObject& object) {
    auto it = index_.find(&object);
    if (it == index_.end()) return;
    auto first = it->second, last = first + 1;
    while (last < objects_.size() && inside(*objects_[last].object, object)) ++last;
    auto begin = objects_.begin();
    // With entries A B C D and B's subtree being B C, first is 1 and last is 3, and the rotation
    // gives A D B C. Slots before first keep their index, so only the later ones are renumbered.
    std::rotate(begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(last), objects_.end());
    for (std::size_t i = first; i < objects_.size(); ++i) index_[objects_[i].object] = i;
}

}  // namespace qa::frontend
