/*
 * Keeps a device's object tree and turns changes in it into behaviour callbacks. Visibility
 * changes pass through visibilityChanged to setEnabled, which calls back only when a behaviour's
 * state really changes. announceCreated must run before any of this reaches a behaviour: until
 * then visibility changes are dropped, and a behaviour not yet created cannot be enabled. destroy
 * only marks an object and queues it; endFrame frees it.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <functional>

namespace qa {

Scene::Scene(Scheduler& scheduler, DeviceClock& clock)
    : scheduler_(scheduler), clock_(clock), root_(std::make_unique<SceneObject>(*this, "", nullptr)) {}

Scene::~Scene() = default;

SceneObject& Scene::createChild(SceneObject& parent, std::string name) {
    parent.children_.push_back(std::make_unique<SceneObject>(*this, std::move(name), &parent));
    return *parent.children_.back();
}

void Scene::attach(SceneObject& object, std::unique_ptr<Behaviour> behaviour) {
    object.behaviours_.push_back(std::move(behaviour));
}

namespace {
void copyComponents(const SceneObject& from, SceneObject& to) {
    to.rect = from.rect;
    to.places = from.places;
    to.label = from.label;
    to.image = from.image;
    to.input = from.input;
    to.toggle = from.toggle;
    // The copied toggle still points at the template's object, so its owner must be set to the
    // copy, as for the sound below.
    if (to.toggle) to.toggle->owner = &to;
    to.dropdown = from.dropdown;
    to.opacity = from.opacity;
    to.button = from.button;
    to.sound = from.sound;
    if (to.sound) to.sound->owner = &to;
    to.layout = from.layout;
    to.overlay = from.overlay;
    to.setSourceFile(from.sourceFile());
}
}  // namespace

SceneObject& Scene::spawn(const SceneObject& original, SceneObject& parent) {
    if (!original.behaviours().empty())
        throw SceneError(original.sourceFile() + ": template \"" + original.path() + "\" carries behaviours");
    auto& copy = createChild(parent, original.name());
    copyComponents(original, copy);
    // Written directly, not through setShown: the copy carries no behaviours, so there is nobody
    // to call back.
    copy.shownSelf_ = original.shownSelf_;
    for (auto& c : original.children())
        if (!c->destroyed()) spawn(*c, copy);
    return copy;
}

void Scene::setOrientation(Orientation orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    // Hidden objects are moved too, so one shown later already has its place for this orientation.
    std::function<void(SceneObject&)> apply = [&](SceneObject& o) {
        o.applyPlace(orientation);
        for (auto& c : o.children()) apply(*c);
    };
    apply(*root_);
}

void Scene::destroy(SceneObject& object) {
    // A second destroy must not queue the object twice, and the root has no parent for endFrame to
    // remove it from.
    if (object.destroyed_ || &object == root_.get()) return;
    bool wasShown = object.shown();
    object.destroyed_ = true;
    if (wasShown) visibilityChanged(object, false);
    toDestroy_.push_back(&object);
}

void Scene::forEachBehaviour(SceneObject& top, const std::function<void(Behaviour&)>& visit, bool shownOnly) {
    // Index loops: a callback may add children (spawn), which must not break the walk.
    for (std::size_t i = 0; i < top.behaviours_.size(); ++i) visit(*top.behaviours_[i]);
    for (std::size_t i = 0; i < top.children_.size(); ++i) {
        auto& c = *top.children_[i];
        if (shownOnly && (!c.shownSelf_ || c.destroyed_)) continue;
        forEachBehaviour(c, visit, shownOnly);
    }
}

void Scene::setEnabled(Behaviour& b, bool enabled) {
    if (!b.created_ || b.enabled_ == enabled) return;
    b.enabled_ = enabled;
    if (enabled)
        b.onEnabled();
    else
        b.onDisabled();
}

// Subtrees hidden on their own account are skipped: their behaviours were disabled before and stay
// so. Each remaining behaviour is enabled only if its own object reports itself shown.
void Scene::visibilityChanged(SceneObject& top, bool nowShown) {
    if (!createdAnnounced_) return;
    forEachBehaviour(
        top, [&](Behaviour& b) { setEnabled(b, nowShown && b.object().shown()); }, true);
}

void Scene::announceCreated() {
    std::vector<Behaviour*> fresh;
    forEachBehaviour(
        *root_,
        [&](Behaviour& b) {
            if (!b.created_) fresh.push_back(&b);
        },
        false);
    // Every fresh behaviour is created before the first is enabled, so onEnabled can count on
    // onCreated having run for the whole batch. On the first call, showing or hiding inside
    // onCreated calls nobody back; the loop below reads the final state.
    for (auto* b : fresh) {
        b->created_ = true;
        b->onCreated();
    }
    createdAnnounced_ = true;
    for (auto* b : fresh) setEnabled(*b, b->object().shown());
}

void Scene::runFrame() {
    // The list is fixed before any callback runs, and all first-frame callbacks come before the
    // first onFrame.
    std::vector<Behaviour*> shown;
    forEachBehaviour(
        *root_, [&](Behaviour& b) { shown.push_back(&b); }, true);
    std::vector<std::weak_ptr<bool>> alive;
    for (auto* b : shown) alive.push_back(b->alive_);
    // A first-frame or per-frame callback may hide or destroy other objects; those skip the rest of this frame.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The weak pointer must be tested first: once it has expired, shown[i] points to freed
        // memory.
        if (alive[i].expired() || !shown[i]->enabled_ || shown[i]->firstFrameDone_) continue;
        shown[i]->firstFrameDone_ = true;
        shown[i]->onFirstFrame();
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!alive[i].expired() && shown[i]->enabled_ && shown[i]->firstFrameDone_) shown[i]->onFrame();
}

void Scene::destroyBehaviours(SceneObject& top) {
    forEachBehaviour(
        top,
        [](Behaviour& b) {
            if (b.created_) b.onDestroyed();
        },
        false);
}

void Scene::endFrame() {
    auto doomed = std::move(toDestroy_);
    // A moved-from vector is not guaranteed to be empty.
    toDestroy_.clear();
    // An object whose ancestor goes too goes with that ancestor's subtree, once: removing the
    // ancestor first would leave its entry pointing into freed memory.
    std::erase_if(doomed, [](SceneObject* object) {
        for (auto* up = object->parent_; up != nullptr; up = up->parent_)
            if (up->destroyed_) return true;
        return false;
    });
    for (auto* object : doomed) {
        destroyBehaviours(*object);
        auto& siblings = object->parent_->children_;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [&](const std::unique_ptr<SceneObject>& c) { return c.get() == object; }),
                       siblings.end());
    }
}

void Scene::announceQuit() {
    forEachBehaviour(
        *root_,
        [](Behaviour& b) {
            if (b.created_) b.onQuit();
        },
        false);
}

void Scene::destroyAll() {
    destroyBehaviours(*root_);
    root_ = std::make_unique<SceneObject>(*this, "", nullptr);
    // These pointers lead into the tree just freed.
    toDestroy_.clear();
    createdAnnounced_ = false;
}

// Hidden toggles count as members. The pointers lead into the objects themselves and hold only
// until those are removed.
std::vector<Toggle*> Scene::toggleGroup(const std::string& group) {
    std::vector<Toggle*> members;
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        if (o.toggle && o.toggle->group == group && !o.destroyed()) members.push_back(&*o.toggle);
        for (auto& c : o.children()) walk(*c);
    };
    walk(*root_);
    return members;
}

}  // namespace qa
