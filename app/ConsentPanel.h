#pragma once
// The screen set-up around the privacy-consent panel ("PrivateCanvas"): the controller never
// shows or hides it, so this does. The panel is shown at start only while no consent is
// stored, and its confirm control takes it off the screen once it has started the start-up
// sequence, because confirming again would run the whole sequence again.

#include "platform/core/Behaviour.h"

namespace qa {

class ConsentPanel : public Behaviour {
public:
    using Behaviour::Behaviour;
    static inline thread_local ConsentPanel* _instance = nullptr;

    void onCreated() override;
    void onDestroyed() override;
    void Confirm();
};

}  // namespace qa
