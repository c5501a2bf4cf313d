/*
 * Implements one node of the scene tree: visibility, drawing order, lookup by path and typed
 * access to components. Visibility and tap checks walk up through the parents, while path lookups
 * walk down the children one name at a time. A change of visibility is detected here but handed to
 * the scene to act on. Objects marked destroyed can still sit in the child lists, so lookup,
 * visibility and drawing skip them.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Behaviour.h"
#include "platform/core/Scene.h"

#include <algorithm>

namespace qa {

SceneObject::SceneObject(Scene& scene, std::string name, SceneObject* parent)
    : scene_(scene), name_(std::move(name)), parent_(parent) {}

// Defined here because the header only forward-declares Behaviour, and deleting the owned
// behaviours needs the complete type.
SceneObject::~SceneObject() = default;

std::string SceneObject::path() const {
    if (!parent_) return name_;
    auto up = parent_->path();
    // An empty parent path adds no slash, so a child of an unnamed root gets "Menu" rather than
    // "/Menu".
    return up.empty() ? name_ : up + "/" + name_;
}

void SceneObject::applyPlace(Orientation orientation) {
    if (!places) return;
    auto& place = places->in(orientation);
    rect = place.rect;
    // A text size of zero or less leaves the label's present size alone.
    if (label && place.textSize > 0) label->size = place.textSize;
}

bool SceneObject::shown() const {
    for (auto* o = this; o; o = o->parent_)
        if (!o->shownSelf_ || o->destroyed_) return false;
    return true;
}

void SceneObject::setShown(bool show) {
    // Asked again while open, a notice comes to the front again: it is the newest once more.
    if (show && overlay) shownOrder_ = scene_.nextShownOrder();
    if (show == shownSelf_) return;
    bool wasShown = shown();
    shownSelf_ = show;
    // Under a hidden parent both answers are false, so the flag changes but the scene is not told.
    if (shown() != wasShown) scene_.visibilityChanged(*this, !wasShown);
}

std::vector<SceneObject*> SceneObject::childrenInDrawOrder() const {
    std::vector<SceneObject*> order;
    std::vector<SceneObject*> overlays;
    for (auto& c : children_) {
        if (!c->shownSelf_ || c->destroyed_) continue;
        order.push_back(c.get());
        if (c->overlay) overlays.push_back(c.get());
    }
    // Stable, so overlays with equal turns, such as those still at 0, keep their child order.
    std::stable_sort(overlays.begin(), overlays.end(),
                     [](const SceneObject* a, const SceneObject* b) { return a->shownOrder_ < b->shownOrder_; });
    auto next = overlays.begin();
    // Only slots held by overlays are refilled: children A, N1 (turn 5), B, N2 (turn 3) come out
    // as A, N2, B, N1.
    for (auto*& slot : order)
        if (slot->overlay) slot = *next++;
    return order;
}

// Skipping destroyed children lets a new object reuse the name before the old one is removed.
SceneObject* SceneObject::child(std::string_view name) const {
    for (auto& c : children_)
        if (!c->destroyed_ && c->name_ == name) return c.get();
    return nullptr;
}

// An empty path gives the object itself.
SceneObject* SceneObject::find(std::string_view path) const {
    auto* at = const_cast<SceneObject*>(this);
    while (at && !path.empty()) {
        auto slash = path.find('/');
        at = at->child(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

void SceneObject::missing(std::string_view what) const {
    auto file = sourceFile_.empty() ? std::string("(no scene file)") : sourceFile_;
    throw SceneError(file + ": " + std::string(what));
}

SceneObject& SceneObject::require(std::string_view path) const {
    if (auto* found = find(path)) return *found;
    // Name the file of the deepest object that does exist: that is where the path goes wrong.
    auto* deepest = this;
    for (auto rest = path; !rest.empty();) {
        auto slash = rest.find('/');
        auto* next = deepest->child(rest.substr(0, slash));
        if (!next) break;
        deepest = next;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    auto here = this->path();
    // The file is that of the deepest object found, but the message gives the whole requested
    // path.
    deepest->missing("missing object \"" + (here.empty() ? std::string(path) : here + "/" + std::string(path)) + "\"");
}

namespace {
template <typename T>
T& need(std::optional<T>& slot, const SceneObject& o, const char* kind) {
    if (!slot) throw SceneError(o.sourceFile() + ": object \"" + o.path() + "\" has no " + kind);
    return *slot;
}
}  // namespace

Label& SceneObject::requireLabel() { return need(label, *this, "label"); }
Image& SceneObject::requireImage() { return need(image, *this, "image"); }
InputField& SceneObject::requireInput() { return need(input, *this, "input field"); }
Toggle& SceneObject::requireToggle() { return need(toggle, *this, "toggle"); }
Dropdown& SceneObject::requireDropdown() { return need(dropdown, *this, "drop-down"); }
Button& SceneObject::requireButton() { return need(button, *this, "button"); }
Sound& SceneObject::requireSound() { return need(sound, *this, "sound"); }

// The object's own opacity group counts as well as those of its parents.
bool SceneObject::interactable() const {
    if (!shown()) return false;
    for (auto* o = this; o; o = o->parent_)
        if (o->opacity && !o->opacity->interactable) return false;
    return true;
}

}  // namespace qa
