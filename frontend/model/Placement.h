#pragma once
// Where every shown object of the scene sits this frame, in reference units of the scene's
// orientation: the absolute box (each rect, moved by the front end's adjust, is relative to its parent; the children of a vertical layout are stacked by it
// instead of their own y), the clip (the boxes of the scrolling layouts above), and the alpha
// of the opacity groups above multiplied together. The list is in tree order, which is also
// drawing order: later siblings are on top. Built once per frame and again after any action
// that may change the tree; it holds plain pointers into the tree, valid until the tree's next
// end of frame. Hidden and destroyed objects are not in it.

#include "frontend/model/Geometry.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace qa {
class SceneObject;
}

namespace qa::frontend {

struct Placed {
    SceneObject* object = nullptr;
    Box box;
    Box clip = Box::unbounded();
    float alpha = 1;
    float contentHeight = 0;  // of a vertical layout: its children stacked, with padding
};

class Placement {
public:
    // Also keeps every scrolling layout's offset within its content.
    void rebuild(SceneObject& root);

    const std::vector<Placed>& objects() const { return objects_; }
    const Placed* find(const SceneObject* object) const;
    // Puts a placed object with everything in it last: drawn over the rest and first to take a
    // tap (a button the keyboard brought up over other controls, KeyboardLift).
    void bringToFront(const SceneObject& object);

private:
    void place(SceneObject& object, Box box, Box clip, float alpha);
    float placeChildren(SceneObject& parent, const Placed& at);
    float stackChildren(SceneObject& parent, const Placed& at);

    std::vector<Placed> objects_;
    std::unordered_map<const SceneObject*, std::size_t> index_;
};

}  // namespace qa::frontend
