#pragma once
// Base of every controller attached to a scene object. The scene calls, in this order:
// onCreated once when the object is created (all objects of a loaded scene exist by then, so a
// controller may resolve paths and set its `_instance`); onEnabled each time the object becomes
// shown and onDisabled when it stops being shown; onFirstFrame once, on the first frame in
// which the object is shown, before its first onFrame; onFrame every frame while shown; onQuit
// when the app quits; onDestroyed when the object goes away. Every onCreated of a scene runs
// before any onFirstFrame.
//
// `callLater(name, seconds)` runs an operation registered under `name` (`allowCallLater`) once,
// that many seconds later on the device clock, on the main thread. A pending call is never
// cancelled; it is dropped only if the behaviour itself is destroyed first, so a timer cannot
// reach a controller that is gone. The name is checked when the call is scheduled, so a typo
// fails where it was written rather than seconds later.

#include "platform/core/Clock.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qa {

class SceneObject;
class Scene;

class Behaviour {
public:
    explicit Behaviour(SceneObject& owner);
    virtual ~Behaviour();
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    SceneObject& object() const { return owner_; }

    virtual void onCreated() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onFirstFrame() {}
    virtual void onFrame() {}
    virtual void onQuit() {}
    virtual void onDestroyed() {}

    void callLater(std::string_view method, double seconds);

protected:
    // Makes an operation reachable by callLater under its own name.
    void allowCallLater(std::string name, std::function<void()> operation);

private:
    friend class Scene;
    SceneObject& owner_;
    std::map<std::string, std::function<void()>, std::less<>> laterCalls_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool created_ = false;
    bool enabled_ = false;
    bool firstFrameDone_ = false;
};

}  // namespace qa
