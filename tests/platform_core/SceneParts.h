#pragma once
// What a scene under test stands on: a scheduler, a manual clock, the scene itself, the
// operations its bindings may name and the pictures it may show. No device, no window.

#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"

#include <string>

namespace qa::test {

struct SceneParts {
    Scheduler scheduler;
    DeviceClock clock{DeviceClock::Mode::Manual};
    Scene scene{scheduler, clock};
    Registry registry;
    PictureCatalog pictures;

    void loadText(const std::string& file, const std::string& json) {
        loadSceneText(scene, file, json, registry, pictures);
    }
};

}  // namespace qa::test
