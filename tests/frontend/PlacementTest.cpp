/*
 * Checks where a scene's objects land on the screen and which of them a tap or a scroll reaches.
 * Each test loads a small scene from inline JSON and rebuilds a Placement from its root, then
 * looks objects up in it or hands it to the hit tests. A placement is a snapshot: after a change
 * to the scene, rebuild has to run again before the boxes are right. It points at the fixture's
 * objects, so the fixture is declared first and outlives it.
 */
#include "SceneFixture.h"

#include "frontend/model/HitTest.h"

#include <gtest/gtest.h>

namespace qa::frontend::test {
namespace {

// A failure is reported at a line in this helper rather than at the caller's, so the messages
// carry the object's path. ASSERT_NE returns from the helper alone; the calling test goes on.
void expectBox(const Placement& placement, SceneObject& object, Box expected) {
    auto* placed = placement.find(&object);
    ASSERT_NE(placed, nullptr) << object.path();
    EXPECT_EQ(placed->box, expected) << object.path() << ": " << placed->box.x << "," << placed->box.y << " "
                                     << placed->box.w << "x" << placed->box.h;
}

TEST(Placement, RectsAreRelativeToParentsAndAlphaMultiplies) {
    SceneFixture f(R"({"name": "Screen", "rect": [100, 50, 800, 600], "group": {"alpha": 0.5}, "children": [
        {"name": "Card", "rect": [20, 30, 200, 100], "group": {"alpha": 0.5}, "children": [
            {"name": "Name", "rect": [10, 10, 50, 20], "label": {"text": "A"}}]},
        {"name": "Hidden", "active": false, "children": [{"name": "Inner"}]}]})");
    Placement placement;
    placement.rebuild(f.scene.root());
    // The offsets add up along the parents: 100 + 20 + 10 = 130 and 50 + 30 + 10 = 90.
    expectBox(placement, f.at("Screen/Card/Name"), Box{130, 90, 50, 20});
    // Name has no group of its own, so its alpha is the product of its parents' groups, 0.5 * 0.5.
    EXPECT_FLOAT_EQ(placement.find(&f.at("Screen/Card/Name"))->alpha, 0.25f);
    EXPECT_EQ(placement.find(&f.at("Screen/Hidden")), nullptr);
    // An inactive parent takes its whole subtree out, although Inner itself is not marked
    // inactive.
    EXPECT_EQ(placement.find(&f.at("Screen/Hidden/Inner")), nullptr);
    // Tree order is drawing order.
    auto& objects = placement.objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].object->name(), "Screen");
    EXPECT_EQ(objects[2].object->name(), "Name");
}

TEST(Placement, VerticalLayoutStacksActiveChildrenAndClampsScroll) {
    SceneFixture f(R"({"name": "List", "rect": [100, 100, 300, 200],
        "layout": {"spacing": 10, "padding": 5, "scroll": true}, "children": [
          {"name": "A", "rect": [0, 999, 0, 80]},
          {"name": "Gone", "active": false, "rect": [0, 0, 0, 500]},
          {"name": "B", "rect": [20, 0, 100, 80]},
          {"name": "C", "rect": [0, 0, 0, 80]}]})");
    Placement placement;
    placement.rebuild(f.scene.root());
    // The layout ignores the children's own y; a child without a width spans the padding box.
    expectBox(placement, f.at("List/A"), Box{105, 105, 290, 80});
    // The child's own x still counts, added to the padding: 100 + 5 + 20 = 125. Its y follows A:
    // 105 + 80 + 10 = 195. Gone lies between them in the list but takes neither its 500 units nor
    // a spacing.
    expectBox(placement, f.at("List/B"), Box{125, 195, 100, 80});
    expectBox(placement, f.at("List/C"), Box{105, 285, 290, 80});
    // Padding counts at both ends and spacing only between the active rows, which makes 270.
    EXPECT_FLOAT_EQ(placement.find(&f.at("List"))->contentHeight, 5 + 80 + 10 + 80 + 10 + 80 + 5);

    auto& layout = *f.at("List").layout;
    layout.scrollOffset = 1000;
    placement.rebuild(f.scene.root());
    // rebuild writes the clamped offset back into the layout, so a scroll past the end is not
    // remembered. The furthest offset is the content's 270 less the list's 200, and A moves up
    // from 105 to 105 - 70 = 35.
    EXPECT_FLOAT_EQ(layout.scrollOffset, 270 - 200);
    expectBox(placement, f.at("List/A"), Box{105, 35, 290, 80});
    layout.scrollOffset = -50;
    placement.rebuild(f.scene.root());
    EXPECT_FLOAT_EQ(layout.scrollOffset, 0);
}

// The source line is stored with each case so that the trace of a failure points at the table row
// and not at the shared loop.
struct HitCase {
    int line;
    const char* reason;
    Point at;
    const char* expected;  // path of the control, or "" for none
};

// The scene pairs overlapping objects whose order decides the result. The search finds the topmost
// object that catches the tap, then goes up to the control that owns it; if there is none, the tap
// is spent and does not fall through to what lies beneath. At 50,650 the Dialog panel covers the
// button Behind, so the answer is no control. The list's rows start at y 255, 345 and 435, and its
// clip ends at 450, so C, which reaches down to 515, can be tapped at 440 but not at 460.
TEST(HitTest, TopmostObjectThatCatchesTapsGivesItToItsControl) {
    SceneFixture f(R"({"name": "Screen", "rect": [0, 0, 1280, 720], "image": {"color": "#fff6ec"}, "children": [
        {"name": "Play", "rect": [100, 100, 200, 80], "image": {}, "button": {"op": "Test.Tap", "arg": 1}, "children": [
            {"name": "Text", "rect": [0, 0, 200, 80], "label": {"text": "Play"}},
            {"name": "Icon", "rect": [10, 10, 30, 30], "image": {}}]},
        {"name": "Under", "rect": [400, 100, 200, 80], "button": {"op": "Test.Tap", "arg": 2}},
        {"name": "Over", "rect": [500, 100, 200, 80], "button": {"op": "Test.Tap", "arg": 3}},
        {"name": "Ghost", "rect": [800, 100, 200, 80], "button": {"op": "Test.Tap", "arg": 4}},
        {"name": "Glass", "rect": [800, 100, 200, 80], "image": {"color": "#ffffff00"}},
        {"name": "Off", "active": false, "rect": [100, 300, 200, 80], "button": {"op": "Test.Tap", "arg": 5}},
        {"name": "Locked", "rect": [400, 300, 200, 80], "group": {"interactable": false}, "children": [
            {"name": "Button", "rect": [0, 0, 200, 80], "button": {"op": "Test.Tap", "arg": 6}}]},
        {"name": "Name", "rect": [700, 300, 150, 60], "input": {}},
        {"name": "List", "rect": [900, 250, 300, 200], "layout": {"spacing": 10, "padding": 5, "scroll": true},
         "children": [{"name": "A", "rect": [0, 0, 0, 80], "button": {"op": "Test.Tap", "arg": 7}},
                      {"name": "B", "rect": [0, 0, 0, 80], "button": {"op": "Test.Tap", "arg": 8}},
                      {"name": "C", "rect": [0, 0, 0, 80], "button": {"op": "Test.Tap", "arg": 9}}]},
        {"name": "Behind", "rect": [0, 600, 300, 100], "button": {"op": "Test.Tap", "arg": 10}},
        {"name": "Dialog", "rect": [0, 500, 1280, 220], "image": {}, "children": [
            {"name": "Title", "rect": [0, 0, 100, 100], "label": {"text": "Title"}}]}]})");
    Placement placement;
    placement.rebuild(f.scene.root());
    const HitCase cases[] = {
        {__LINE__, "the button itself", {290, 170}, "Screen/Play"},
        {__LINE__, "its label child", {150, 140}, "Screen/Play"},
        {__LINE__, "its icon child", {115, 115}, "Screen/Play"},
        {__LINE__, "the later sibling is on top", {550, 140}, "Screen/Over"},
        {__LINE__, "the earlier one where alone", {450, 140}, "Screen/Under"},
        {__LINE__, "an invisible image does not cover", {850, 140}, "Screen/Ghost"},
        {__LINE__, "hidden objects are not there", {150, 340}, ""},
        {__LINE__, "a locked group's control is found (and refuses)", {450, 340}, "Screen/Locked/Button"},
        {__LINE__, "input field", {750, 330}, "Screen/Name"},
        {__LINE__, "plain background", {1200, 50}, ""},
        {__LINE__, "first list row", {950, 260}, "Screen/List/A"},
        {__LINE__, "last row, inside the list's clip", {950, 440}, "Screen/List/C"},
        {__LINE__, "last row, below the clip", {950, 460}, ""},
        {__LINE__, "a dialog panel swallows taps meant for the screen beneath", {50, 650}, ""},
        {__LINE__, "and so does its label", {50, 510}, ""},
        {__LINE__, "outside the layout (a letterbox bar)", {-20, 140}, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.reason);
        // The test asks only for the target and never runs its operation, which is why the button
        // in the locked group is still an expected answer.
        auto* hit = tapTarget(placement, c.at);
        EXPECT_EQ(hit ? hit->path() : std::string(), c.expected);
    }
    // The point lies on row A, a button, yet scrolling goes to the list around it. The second
    // point is left of the list, whose x starts at 900.
    EXPECT_EQ(scrollTarget(placement, {950, 300}), &f.at("Screen/List"));
    EXPECT_EQ(scrollTarget(placement, {850, 300}), nullptr);
}

}  // namespace
}  // namespace qa::frontend::test
