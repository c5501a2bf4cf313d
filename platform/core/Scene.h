#pragma once
// The scene of one device: the tree of objects, the behaviours on them and their lifecycle.
// Objects are created by the scene loader (or spawned from templates); the scene drives
// the behaviour callbacks in the order Behaviour.h describes. Toggle groups are looked up by
// name in the scene. Sounds that were asked to play wait in a queue for the front end.
//
// Showing and hiding apply at once, wherever they are asked for (a control's handler, a
// delayed call, a coroutine's continuation): the enable callbacks have run when setShown
// returns, so a flow that shows the room screen finds it set up on its next line. That is safe
// because none of these runs inside a walk of the tree: continuations and delayed calls resume
// at the top of the frame, before the frame callbacks, and an object a frame callback hides
// skips the rest of that frame. What changes the tree's shape waits for a safe point: an object
// destroyed is hidden at once and removed, with its whole subtree and once, at the end of the
// frame, even when an ancestor of it was destroyed in the same frame.

#include "platform/core/Behaviour.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scheduler.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qa {

class Scene {
public:
    Scene(Scheduler& scheduler, DeviceClock& clock);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    SceneObject& root() { return *root_; }
    const SceneObject& root() const { return *root_; }
    SceneObject& require(std::string_view path) const { return root_->require(path); }
    SceneObject* find(std::string_view path) const { return root_->find(path); }

    SceneObject& createChild(SceneObject& parent, std::string name);
    void attach(SceneObject& object, std::unique_ptr<Behaviour> behaviour);

    // A copy of a template's subtree (components, not behaviours) appended under `parent`.
    SceneObject& spawn(const SceneObject& original, SceneObject& parent);
    // Hidden at once, removed at the end of the frame.
    void destroy(SceneObject& object);

    // Lifecycle, driven by the device.
    void announceCreated();  // onCreated for every behaviour not yet created, then onEnabled where shown
    void runFrame();         // onFirstFrame where due, then onFrame of every shown behaviour
    void endFrame();         // removes destroyed objects
    void announceQuit();     // onQuit for every behaviour
    void destroyAll();       // onDestroyed for every behaviour, then the tree goes

    // The layout every object takes its place from. Changing it moves objects only: the tree,
    // typed texts, focus, scroll offsets and every behaviour's state stay as they are.
    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation orientation);

    std::vector<Toggle*> toggleGroup(const std::string& group);
    void requestSound(const std::string& clip) { sounds_.push_back(clip); }
    std::deque<std::string> takeSoundRequests() { return std::exchange(sounds_, {}); }

    Scheduler& scheduler() { return scheduler_; }
    DeviceClock& clock() { return clock_; }

    // Called by SceneObject when its visibility flips for a subtree.
    void visibilityChanged(SceneObject& top, bool nowShown);
    // Called by an overlay asked to show: its turn in the drawing order, later than every other.
    std::uint64_t nextShownOrder() { return ++shownOrders_; }

private:
    void forEachBehaviour(SceneObject& top, const std::function<void(Behaviour&)>& visit, bool shownOnly);
    void setEnabled(Behaviour& b, bool enabled);
    void destroyBehaviours(SceneObject& top);

    Scheduler& scheduler_;
    DeviceClock& clock_;
    std::unique_ptr<SceneObject> root_;
    bool createdAnnounced_ = false;
    std::vector<SceneObject*> toDestroy_;
    std::deque<std::string> sounds_;
    std::uint64_t shownOrders_ = 0;
    Orientation orientation_ = Orientation::Sideways;
};

}  // namespace qa
