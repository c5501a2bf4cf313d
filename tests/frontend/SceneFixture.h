#pragma once
// A scene loaded from inline JSON with operations that write what they were asked to do, for
// the front end's model tests: no device, no window.

#include "frontend/model/Interaction.h"
#include "tests/platform_core/SceneParts.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace qa::frontend::test {

struct SceneFixture : qa::test::SceneParts {
    std::vector<std::string> calls;

    SceneFixture() {
        registry.operationWithInt("Test.Tap", [this](int n) { calls.push_back("tap " + std::to_string(n)); });
        registry.operation("Test.Changed", [this] { calls.push_back("changed"); });
        registry.operation("Test.Fail", [] { throw std::runtime_error("operation failed on purpose"); });
        registry.operation("Test.HideMenu", [this] {
            scene.require("Menu").setShown(false);
            calls.push_back("hide");
        });
    }
    explicit SceneFixture(const std::string& json) : SceneFixture() { load(json); }

    void load(const std::string& json) { loadText("fixture.json", json); }
    SceneObject& at(std::string_view path) { return scene.require(path); }
};

// A press and release at one point.
inline void tap(Interaction& ui, Point p) {
    ui.pointerDown(p);
    ui.pointerUp(p);
}

}  // namespace qa::frontend::test
