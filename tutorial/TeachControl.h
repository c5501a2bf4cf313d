#pragma once
// The six-page tutorial, attached to "TeachCanvas" (hidden until the player opens it). The pages
// and the two arrows are children of that panel, resolved once when the controller is created;
// the tree owns them. Only the hidden arrows keep `Page` within 0 to 5: the next arrow is never
// offered on the last page, nor the previous arrow on the first. Nothing is kept between runs,
// but while the object lives, closing and reopening returns to the page the player left.
// Main thread only.

#include "platform/core/Behaviour.h"

#include <array>
#include <cstdint>

namespace qa {

class TeachControl : public Behaviour {
public:
    explicit TeachControl(SceneObject& owner);
    ~TeachControl() override;

    // First frame of the tutorial: page 0, and no previous arrow.
    void onFirstFrame() override;
    void ChangePage(bool Isadd);

    std::int32_t Page = 0;
    std::array<SceneObject*, 6> Pages{};
    std::array<SceneObject*, 2> Arrow{};  // 0: next, 1: previous

    // The tutorial the scene's controls act on (one per device thread).
    static inline thread_local TeachControl* _instance = nullptr;
};

}  // namespace qa
