/*
 * Pins down the order in which a scene calls its behaviours, from creation through showing, hiding
 * and destruction to quitting. Recorder behaviours write a line per callback into a journal, the
 * tests drive the scene by hand, and after a step they take the journal and compare it with the
 * exact lines expected. The scene must be announced as created before frames are run. One test
 * changes the scene from a resumed coroutine, and the last one covers copying a template.
 */
#include "Recorder.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Task.h"
#include "tests/platform_core/SceneParts.h"

#include <gtest/gtest.h>

#include <optional>

namespace qa::test {
namespace {

class Lifecycle : public ::testing::Test, protected SceneParts {
protected:
    void SetUp() override {
        // The journal belongs to the thread, not to the fixture, so lines left by an earlier test
        // would show up in this one.
        journal().clear();
        registry.behaviour<Recorder>("Recorder");
        loadText("test.json", R"({"name": "Root", "children": [
            {"name": "A", "behaviours": ["Recorder"]},
            {"name": "Hidden", "active": false, "children": [{"name": "B", "behaviours": ["Recorder"]}]}
        ]})");
    }
    // Hands over the lines and leaves the journal empty, so each comparison covers just the
    // callbacks since the previous take.
    std::vector<std::string> take() { return std::exchange(journal(), {}); }
};

TEST_F(Lifecycle, EveryCreationComesBeforeAnyFirstFrameAndHiddenObjectsWait) {
    scene.announceCreated();
    // B is created although its parent is hidden, but it is not enabled and gets no frames until
    // it is shown.
    EXPECT_EQ(take(), (std::vector<std::string>{"A.onCreated", "B.onCreated", "A.onEnabled"}));
    scene.runFrame();
    EXPECT_EQ(take(), (std::vector<std::string>{"A.onFirstFrame", "A.onFrame"}));
    scene.runFrame();
    EXPECT_EQ(take(), (std::vector<std::string>{"A.onFrame"}));
}

TEST_F(Lifecycle, ShowingAParentEnablesAndStartsTheChildOnce) {
    scene.announceCreated();
    scene.runFrame();
    take();
    auto& hidden = scene.require("Root/Hidden");
    hidden.setShown(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"B.onEnabled"}));
    scene.runFrame();
    // B's first-frame call comes before A's ordinary frame call: pending first frames are dealt
    // with before the frame callbacks start.
    EXPECT_EQ(take(), (std::vector<std::string>{"B.onFirstFrame", "A.onFrame", "B.onFrame"}));
    hidden.setShown(false);
    hidden.setShown(true);
    scene.runFrame();
    EXPECT_EQ(take(), (std::vector<std::string>{"B.onDisabled", "B.onEnabled", "A.onFrame", "B.onFrame"}));
}

TEST_F(Lifecycle, HidingAnInactiveChildsParentDoesNotTouchIt) {
    scene.announceCreated();
    auto& b = scene.require("Root/Hidden/B");
    b.setShown(false);
    scene.require("Root/Hidden").setShown(true);
    EXPECT_FALSE(b.shown());
    // The three are A and B created and A enabled; a fourth line would mean that showing the
    // parent had enabled B.
    EXPECT_TRUE(take().size() == 3);  // only the wake-up lines
}

TEST_F(Lifecycle, DestroyHidesAtOnceAndRemovesAtTheEndOfTheFrame) {
    scene.announceCreated();
    scene.runFrame();
    take();
    auto& a = scene.require("Root/A");
    scene.destroy(a);
    EXPECT_EQ(take(), (std::vector<std::string>{"A.onDisabled"}));
    // The path stops resolving at once, although onDestroyed arrives only with endFrame.
    EXPECT_EQ(scene.find("Root/A"), nullptr);
    scene.runFrame();
    EXPECT_TRUE(take().empty());
    scene.endFrame();
    EXPECT_EQ(take(), (std::vector<std::string>{"A.onDestroyed"}));
    EXPECT_EQ(scene.require("Root").children().size(), 1u);
}

TEST_F(Lifecycle, AnObjectAndItsAncestorDestroyedInOneFrameEndOnce) {
    scene.announceCreated();
    for (bool parentFirst : {true, false}) {
        SCOPED_TRACE(parentFirst ? "parent first" : "child first");
        loadText("nested.json", R"({"name": "Parent", "children": [{"name": "Child", "behaviours": ["Recorder"]}]})");
        scene.announceCreated();
        take();
        // Both references are taken before the first destroy, because a destroyed object can no
        // longer be found by its path.
        auto& parent = scene.require("Parent");
        auto& child = scene.require("Parent/Child");
        scene.destroy(parentFirst ? parent : child);
        scene.destroy(parentFirst ? child : parent);
        scene.endFrame();
        EXPECT_EQ(take(), (std::vector<std::string>{"Child.onDisabled", "Child.onDestroyed"}));
        EXPECT_EQ(scene.find("Parent"), nullptr);
    }
}

TEST_F(Lifecycle, ShowingAndHidingFromAContinuationApplyAtOnce) {
    scene.announceCreated();
    scene.runFrame();
    take();
    // The reply the flow waits for, completed between frames as the frame loop would.
    std::optional<Completer<Done>> reply;
    // The lambda must stay a named local: the coroutine reads its captures through the closure
    // object after it resumes.
    auto flow = [&]() -> Task {
        co_await CallbackAwaitable<Done>([&](Completer<Done> done) { reply.emplace(done); });
        scene.require("Root/A").setShown(false);
        journal().push_back("hid A");
        scene.require("Root/Hidden").setShown(true);
        journal().push_back("showed Hidden");
    };
    flow();
    EXPECT_TRUE(take().empty());
    reply->succeed(Done{});
    // The flow's own lines stand between the callbacks, which shows that setShown makes its
    // callbacks before it returns.
    EXPECT_EQ(take(), (std::vector<std::string>{"A.onDisabled", "hid A", "B.onEnabled", "showed Hidden"}));
    scene.runFrame();
    EXPECT_EQ(take(), (std::vector<std::string>{"B.onFirstFrame", "B.onFrame"}));
}

TEST_F(Lifecycle, QuitComesBeforeDestruction) {
    scene.announceCreated();
    take();
    scene.announceQuit();
    scene.destroyAll();
    // Quitting reaches the hidden B too, and destroyAll after it sends A no onDisabled.
    EXPECT_EQ(take(), (std::vector<std::string>{"A.onQuit", "B.onQuit", "A.onDestroyed", "B.onDestroyed"}));
}

TEST_F(Lifecycle, SpawnCopiesATemplateUnderAContainer) {
    loadText("rows.json", R"({"name": "List", "children": [
        {"name": "Row", "active": false, "label": {"text": "template"}, "children": [{"name": "Text", "label": {}}]}
    ]})");
    auto& list = scene.require("List");
    auto& copy = scene.spawn(scene.require("List/Row"), list);
    copy.setShown(true);
    copy.requireLabel().text = "copy";
    EXPECT_EQ(scene.require("List/Row").requireLabel().text, "template");
    EXPECT_TRUE(copy.find("Text") != nullptr);
    // The template stays in the list beside its copy.
    EXPECT_EQ(list.children().size(), 2u);
}

}  // namespace
}  // namespace qa::test
