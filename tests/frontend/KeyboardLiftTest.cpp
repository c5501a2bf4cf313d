/*
 * Checks how a full-screen dialog moves when an on-screen keyboard covers part of the screen.
 * Tests load a small scene from JSON, let a frame pass so that the input field takes focus, report
 * the part the keyboard leaves visible, then read the resulting boxes from the placement. The last
 * test instead asks for the lifts directly. The expected numbers rest on a 16 unit margin inside
 * the visible part and a 12 unit gap between field and button.
 */
#include "SceneFixture.h"

#include "frontend/model/HitTest.h"
#include "frontend/model/KeyboardLift.h"

#include <gtest/gtest.h>

namespace qa::frontend::test {
namespace {

using Calls = std::vector<std::string>;

// A dialog as the game has them: a dim backdrop over the whole screen, a panel, a field near
// the top, a control between it and the confirming button at the bottom.
const char* kDialog = R"({"name": "Root", "rect": [0, 0, 1280, 720], "children": [
    {"name": "CreateCanvas", "rect": [0, 0, 1280, 720], "children": [
        {"name": "Dim", "rect": [0, 0, 1280, 720], "image": {"color": "#00000080"}},
        {"name": "Panel", "rect": [290, 70, 700, 580], "image": {}},
        {"name": "Name", "rect": [300, 150, 680, 64], "input": {}},
        {"name": "Other", "rect": [300, 230, 680, 60], "button": {"op": "Test.Tap", "arg": 2}},
        {"name": "ConfirmButton", "rect": [440, 566, 400, 72], "button": {"op": "Test.Tap", "arg": 1}}]}]})";

struct LiftCase {
    // Goes into the trace, so a failure names its row of the table.
    int line;
    const char* reason;
    Box visible;
    float fieldY;    // where the field is placed then
    float confirmY;  // and the confirming button
};

TEST(KeyboardLift, TheFieldAndItsConfirmingButtonStayInTheVisiblePart) {
    // At height 560 the button must end at 560 - 16 = 544, so its top is 472: a lift of 94, which
    // takes the field from 150 to 56. At 350 that rule would push the field off the top, so the
    // field stops at 16, ends at 80, and the button follows at 80 + 12 = 92. In the last row the
    // top edge is 180, so the field goes down to 196 and the button moves by the same 46.
    const LiftCase cases[] = {
        {__LINE__, "nothing covered", {0, 0, 1280, 720}, 150, 566},
        {__LINE__, "both still visible above the keyboard", {0, 0, 1280, 700}, 150, 566},
        {__LINE__, "the dialog moves up until the button is above the keyboard", {0, 0, 1280, 560}, 56, 472},
        {__LINE__, "too little room: the field on top, the button right under it", {0, 0, 1280, 350}, 16, 92},
        {__LINE__, "the visible part scrolled down: the dialog follows it", {0, 180, 1280, 540}, 196, 612},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.reason);
        SceneFixture f(kDialog);
        Interaction ui(f.scene);
        ui.afterFrame();
        // No tap is needed for the focus, and the lift below depends on it.
        ASSERT_EQ(ui.focused(), &f.at("Root/CreateCanvas/Name"));
        ui.keyboardLeaves(c.visible);
        auto& placed = ui.placement();
        EXPECT_FLOAT_EQ(placed.find(&f.at("Root/CreateCanvas/Name"))->box.y, c.fieldY);
        EXPECT_FLOAT_EQ(placed.find(&f.at("Root/CreateCanvas/ConfirmButton"))->box.y, c.confirmY);
        // The panel follows the field, not the button: in the tight case it goes to 70 + 16 - 150
        // = -64.
        EXPECT_FLOAT_EQ(placed.find(&f.at("Root/CreateCanvas/Panel"))->box.y, 70 + c.fieldY - 150)
            << "the panel moves along";
        EXPECT_FLOAT_EQ(placed.find(&f.at("Root/CreateCanvas/Dim"))->box.y, 0) << "the backdrop stays";
    }
}

TEST(KeyboardLift, TapsReachWhatIsDrawnWhereItWasLifted) {
    SceneFixture f(kDialog);
    Interaction ui(f.scene);
    ui.afterFrame();
    ui.keyboardLeaves(Box{0, 0, 1280, 350});
    // The button is brought up over "Other": a tap there is the button's.
    tap(ui, {640, 128});
    EXPECT_EQ(f.calls, (Calls{"tap 1"}));
    // The tap also takes the focus from the field, yet the lift must outlast it.
    EXPECT_EQ(ui.focused(), nullptr);
    EXPECT_FLOAT_EQ(ui.placement().find(&f.at("Root/CreateCanvas/ConfirmButton"))->box.y, 92)
        << "while the keyboard is still up the dialog stays where the player sees it";

    ui.keyboardLeaves(std::nullopt);
    EXPECT_FLOAT_EQ(ui.placement().find(&f.at("Root/CreateCanvas/Name"))->box.y, 150)
        << "the keyboard gone, the dialog is back";
    EXPECT_FLOAT_EQ(ui.placement().find(&f.at("Root/CreateCanvas/ConfirmButton"))->box.y, 566);
}

TEST(KeyboardLift, AFieldTooTallForTheRoomLeftIsMadeShorter) {
    SceneFixture f(R"({"name": "Root", "rect": [0, 0, 1280, 720], "children": [
        {"name": "AnswerCanvas", "rect": [0, 0, 1280, 720], "children": [
            {"name": "Answer", "rect": [230, 286, 820, 250], "input": {"multiline": true, "limit": 200}},
            {"name": "FinishButton", "rect": [490, 566, 300, 72], "button": {"op": "Test.Tap", "arg": 1}}]}]})");
    Interaction ui(f.scene);
    ui.afterFrame();
    ui.keyboardLeaves(Box{0, 0, 1280, 323});
    auto* field = ui.placement().find(&f.at("Root/AnswerCanvas/Answer"));
    auto* finish = ui.placement().find(&f.at("Root/AnswerCanvas/FinishButton"));
    EXPECT_FLOAT_EQ(field->box.y, 16);
    // The margins, gap and button leave 207 of the field's 250 units.
    EXPECT_FLOAT_EQ(field->box.h, 323 - 32 - 12 - 72);
    EXPECT_FLOAT_EQ(finish->box.y, field->box.bottom() + 12);
    EXPECT_FLOAT_EQ(finish->box.bottom(), 323 - 16);
}

TEST(KeyboardLift, AFieldOutsideAnyDialogIsLeftAlone) {
    SceneFixture f(R"({"name": "Root", "rect": [0, 0, 1280, 720], "children": [
        {"name": "Name", "rect": [300, 600, 680, 64], "input": {}}]})");
    Interaction ui(f.scene);
    auto* field = &f.at("Root/Name");
    // The field lies wholly below the visible 300 units, but its parent is the root itself, so
    // nothing is lifted.
    EXPECT_TRUE(keyboardLifts(ui.placement(), *field, Box{0, 0, 1280, 300}).empty());
}

}  // namespace
}  // namespace qa::frontend::test
