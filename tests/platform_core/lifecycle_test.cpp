/*
 * Compares callback order with expected lists for a scene that is woken, updated, partly hidden,
 * destroyed and quit. Recorder behaviours write into a journal shared by the thread, and the tests
 * empty it between steps so that a list covers one step. The scene is awakened before the first
 * update. A last test copies a template and looks at the components instead of the journal.
 */
#include "Recorder.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "tests/platform_core/SceneParts.h"

#include <gtest/gtest.h>

namespace qa::test {
namespace {

class Lifecycle : public ::testing::Test, protected SceneParts {
protected:
    void SetUp() override {
        // The journal outlives the fixture, so what an earlier test left has to go first.
        journal().clear();
        registry.behaviour<Recorder>("Recorder");
        loadText("test.json", R"({"name": "Root", "children": [
            {"name": "A", "behaviours": ["Recorder"]},
            {"name": "Hidden", "active": false, "children": [{"name": "B", "behaviours": ["Recorder"]}]}
        ]})");
    }
    // Moves the lines out and leaves an empty journal for the next step.
    std::vector<std::string> take() { return std::exchange(journal(), {}); }
};

TEST_F(Lifecycle, EveryAwakeComesBeforeAnyStartAndHiddenObjectsWait) {
    scene.awaken();
    EXPECT_EQ(take(), (std::vector<std::string>{"A.Awake", "B.Awake", "A.OnEnable"}));
    scene.update();
    EXPECT_EQ(take(), (std::vector<std::string>{"A.Start", "A.Update"}));
    scene.update();
    EXPECT_EQ(take(), (std::vector<std::string>{"A.Update"}));
}

TEST_F(Lifecycle, ShowingAParentEnablesAndStartsTheChildOnce) {
    scene.awaken();
    scene.update();
    // Throws away the lines of waking and of the first update, which are not this test's subject.
    take();
    auto& hidden = scene.require("Root/Hidden");
    hidden.SetActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"B.OnEnable"}));
    scene.update();
    EXPECT_EQ(take(), (std::vector<std::string>{"B.Start", "A.Update", "B.Update"}));
    hidden.SetActive(false);
    hidden.SetActive(true);
    scene.update();
    EXPECT_EQ(take(), (std::vector<std::string>{"B.OnDisable", "B.OnEnable", "A.Update", "B.Update"}));
}

TEST_F(Lifecycle, HidingAnInactiveChildsParentDoesNotTouchIt) {
    scene.awaken();
    auto& b = scene.require("Root/Hidden/B");
    b.SetActive(false);
    scene.require("Root/Hidden").SetActive(true);
    EXPECT_FALSE(b.shown());
    EXPECT_TRUE(take().size() == 3);  // only the wake-up lines
}

TEST_F(Lifecycle, DestroyHidesAtOnceAndRemovesAtTheEndOfTheFrame) {
    scene.awaken();
    scene.update();
    take();
    // The reference is taken before Destroy, since the path is expected to stop resolving right
    // after it.
    auto& a = scene.require("Root/A");
    scene.Destroy(a);
    EXPECT_EQ(take(), (std::vector<std::string>{"A.OnDisable"}));
    EXPECT_EQ(scene.find("Root/A"), nullptr);
    scene.update();
    EXPECT_TRUE(take().empty());
    scene.endFrame();
    EXPECT_EQ(take(), (std::vector<std::string>{"A.OnDestroy"}));
    // Only Hidden is left under Root once the frame has ended.
    EXPECT_EQ(scene.require("Root").children().size(), 1u);
}

TEST_F(Lifecycle, QuitComesBeforeDestruction) {
    scene.awaken();
    take();
    scene.applicationQuit();
    scene.destroyAll();
    EXPECT_EQ(take(), (std::vector<std::string>{"A.Quit", "B.Quit", "A.OnDestroy", "B.OnDestroy"}));
}

TEST_F(Lifecycle, InstantiateCopiesATemplateUnderAContainer) {
    // The row is inactive, as a template is not meant to be seen, so the copy is switched on by
    // itself below.
    loadText("rows.json", R"({"name": "List", "children": [
        {"name": "Row", "active": false, "label": {"text": "template"}, "children": [{"name": "Text", "label": {}}]}
    ]})");
    auto& list = scene.require("List");
    auto& copy = scene.Instantiate(scene.require("List/Row"), list);
    copy.SetActive(true);
    copy.requireLabel().text = "copy";
    // Changing the copy's label must leave the template's own text alone.
    EXPECT_EQ(scene.require("List/Row").requireLabel().text, "template");
    EXPECT_TRUE(copy.find("Text") != nullptr);
    // The template and its copy are both children of the list.
    EXPECT_EQ(list.children().size(), 2u);
}

}  // namespace
}  // namespace qa::test
