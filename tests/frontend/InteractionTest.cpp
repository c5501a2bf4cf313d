/*
 * Plays pointer, wheel, key and text input into an Interaction over small JSON scenes and checks
 * what the controls did. SceneFixture builds the scene and gathers what the operations report in
 * f.calls, so a tap that works shows up as an entry like "tap 1". Interaction acts on the same
 * objects the tests reach through f.at, which lets a test hide an object or set text and scroll
 * directly. After a change of visibility the tests call afterFrame before they look at focus,
 * press or dialogs again.
 */
#include "SceneFixture.h"

#include <gtest/gtest.h>

namespace qa::frontend::test {
namespace {

using Calls = std::vector<std::string>;

// Child rects are relative to their parent: the button inside Locked sits at x 0 and is tapped at
// 250. The arg tells the buttons apart in the recorded calls. Beneath starts at y 250, right where
// Kind ends, so a list opening downwards lies over it.
const char* kControls = R"({"name": "Menu", "rect": [0, 0, 1280, 720], "children": [
    {"name": "Go", "rect": [0, 0, 100, 50], "button": {"op": "Test.Tap", "arg": 1}},
    {"name": "Disabled", "rect": [100, 0, 100, 50], "button": {"op": "Test.Tap", "arg": 2, "interactable": false}},
    {"name": "Locked", "rect": [200, 0, 100, 50], "group": {"interactable": false}, "children": [
        {"name": "Button", "rect": [0, 0, 100, 50], "button": {"op": "Test.Tap", "arg": 3}}]},
    {"name": "Fails", "rect": [300, 0, 100, 50], "button": {"op": "Test.Fail"}},
    {"name": "Sound", "rect": [0, 100, 100, 50], "toggle": {"op": "Test.Changed"}},
    {"name": "Red", "rect": [100, 100, 100, 50], "toggle": {"group": "colour", "on": true, "op": "Test.Changed"}},
    {"name": "Blue", "rect": [200, 100, 100, 50], "toggle": {"group": "colour", "op": "Test.Changed"}},
    {"name": "Kind", "rect": [0, 200, 200, 50], "dropdown": {"options": ["A", "B", "C"], "op": "Test.Changed"}},
    {"name": "Beneath", "rect": [0, 250, 200, 200], "button": {"op": "Test.Tap", "arg": 4}},
    {"name": "Name", "rect": [600, 0, 300, 50], "input": {"limit": 4}},
    {"name": "Story", "rect": [600, 100, 300, 150], "input": {"multiline": true}},
    {"name": "Hide", "rect": [900, 0, 100, 50], "button": {"op": "Test.HideMenu"}},
    {"name": "List", "rect": [1000, 300, 200, 200], "layout": {"scroll": true}, "children": [
        {"name": "A", "rect": [0, 0, 0, 150], "button": {"op": "Test.Tap", "arg": 5}},
        {"name": "B", "rect": [0, 0, 0, 150], "button": {"op": "Test.Tap", "arg": 6}}]}]})";

TEST(Interaction, TapsRunTheControlsOperationsOnlyWhereTheyAreAllowed) {
    SceneFixture f(kControls);
    Interaction ui(f.scene);
    tap(ui, {50, 25});
    tap(ui, {150, 25});
    tap(ui, {250, 25});
    EXPECT_NO_THROW(tap(ui, {350, 25}));
    EXPECT_EQ(f.calls, (Calls{"tap 1"}));

    // Released somewhere else: no tap. Wandering off and back before release: a tap.
    ui.pointerDown({50, 25});
    ui.pointerUp({500, 500});
    ui.pointerDown({50, 25});
    ui.pointerMove({500, 500});
    // Away from the button nothing counts as pressed, but the press is remembered, so coming back
    // takes it up again.
    EXPECT_EQ(ui.pressed(), nullptr);
    ui.pointerMove({60, 30});
    EXPECT_EQ(ui.pressed(), &f.at("Menu/Go"));
    ui.pointerUp({60, 30});
    EXPECT_EQ(f.calls, (Calls{"tap 1", "tap 1"}));
}

TEST(Interaction, TogglesFlipAloneAndKeepOneOnInAGroup) {
    SceneFixture f(kControls);
    Interaction ui(f.scene);
    auto on = [&](const char* path) { return f.at(path).toggle->isOn(); };
    tap(ui, {50, 125});
    EXPECT_TRUE(on("Menu/Sound"));
    tap(ui, {50, 125});
    EXPECT_FALSE(on("Menu/Sound"));
    tap(ui, {250, 125});
    EXPECT_TRUE(on("Menu/Blue"));
    EXPECT_FALSE(on("Menu/Red"));
    tap(ui, {250, 125});  // the one that is on stays on
    EXPECT_TRUE(on("Menu/Blue"));
    // The entries do not name their toggle, so this checks the total over the four taps.
    EXPECT_EQ(f.calls, (Calls{"changed", "changed", "changed", "changed"}));
}

TEST(Interaction, DropDownListChoosesAndOtherwiseOnlyCloses) {
    SceneFixture f(kControls);
    Interaction ui(f.scene);
    auto& kind = *f.at("Menu/Kind").dropdown;
    tap(ui, {100, 225});
    ASSERT_EQ(ui.openDropdown(), &f.at("Menu/Kind"));
    auto list = ui.openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rows, 3);
    EXPECT_GE(list->panel.y, 250);  // under the box, over the button beneath

    // Rows count from 0, so row 2 is option C. The point comes from the row itself because the
    // scene does not fix the list's geometry.
    auto third = list->row(2);
    tap(ui, {third.x + 10, third.y + 10});
    EXPECT_EQ(kind.value, 2);
    EXPECT_EQ(ui.openDropdown(), nullptr);
    EXPECT_EQ(f.calls, (Calls{"changed"}));

    // A tap beside the open list closes it and reaches nothing under it.
    tap(ui, {100, 225});
    tap(ui, {1200, 700});
    EXPECT_EQ(ui.openDropdown(), nullptr);
    tap(ui, {100, 225});
    list = ui.openList();
    ASSERT_TRUE(list);
    // Escape returns true because closing the list used it up. Closing without a choice keeps the
    // value and calls no operation.
    EXPECT_TRUE(ui.escape());
    EXPECT_EQ(ui.openDropdown(), nullptr);
    EXPECT_EQ(f.calls, (Calls{"changed"}));
    EXPECT_EQ(kind.value, 2);
}

TEST(Interaction, DraggingAListScrollsItInsteadOfTapping) {
    SceneFixture f(kControls);
    Interaction ui(f.scene);
    auto& layout = *f.at("Menu/List").layout;
    // The pointer goes from y 450 to 380 in two moves, and the full distance of 70 becomes scroll,
    // the first 30 included.
    ui.pointerDown({1100, 450});
    ui.pointerMove({1100, 420});
    ui.pointerMove({1100, 380});
    ui.pointerUp({1100, 380});
    EXPECT_FLOAT_EQ(layout.scrollOffset, 70);
    EXPECT_TRUE(f.calls.empty());

    ui.wheel({1100, 400}, -5);  // far past the end: kept at the end of the content
    // The scene is placed again before the offset is checked. Two rows of 150 in a view of 200
    // leave at most 100 to scroll.
    ui.placement();
    EXPECT_FLOAT_EQ(layout.scrollOffset, 100);
    // Row A now covers y 200 to 350, and 310 lies in the strip of it that is still inside the
    // list, which begins at 300.
    tap(ui, {1100, 310});  // row A now starts 100 above the list's top
    EXPECT_EQ(f.calls, (Calls{"tap 5"}));
}

TEST(Interaction, TypingHoldsTheLimitAndEditsWholeCharacters) {
    SceneFixture f(kControls);
    Interaction ui(f.scene);
    auto& name = *f.at("Menu/Name").input;
    auto& story = *f.at("Menu/Story").input;

    ui.textInput("ignored, nothing has focus");
    tap(ui, {700, 25});
    ASSERT_EQ(ui.focused(), &f.at("Menu/Name"));
    ui.textInput("小明");
    // Two of the four places are taken, so a and b fit and c is dropped.
    ui.textInput("abc");
    EXPECT_EQ(name.text, "小明ab");
    ui.backspace();
    ui.backspace();
    ui.backspace();
    EXPECT_EQ(name.text, "小");
    // While the input method composes, backspace belongs to it.
    ui.composition("ni");
    ui.backspace();
    EXPECT_EQ(name.text, "小");
    ui.textInput("你");
    EXPECT_EQ(ui.compositionText(), "");
    // Two places are free: a takes one and the line break, turned into a space, takes the other.
    // The rest is cut.
    ui.paste("a\nb\r\nc");
    EXPECT_EQ(name.text, "小你a ");
    ui.paste("\xff\xfe");
    EXPECT_EQ(name.text, "小你a ");
    // The page's HTML input hands over the whole text: the same limit, in whole characters
    // (an emoji is one), and nothing that is not UTF-8.
    ui.composition("ni");
    // The old text goes as a whole. 你, 好, the space made from the line break and the emoji make
    // four characters, so xyz is cut.
    ui.replaceText("你好\n🎉xyz");
    EXPECT_EQ(name.text, "你好 🎉");
    EXPECT_EQ(ui.compositionText(), "");
    // A lead byte without its continuation is not UTF-8, and the call keeps the old text instead
    // of clearing it.
    ui.replaceText("\xc3");
    EXPECT_EQ(name.text, "你好 🎉");
    ui.enter();
    EXPECT_EQ(ui.focused(), nullptr);

    tap(ui, {700, 150});
    ui.paste("line one\r\nline two");
    // Here Enter adds a line break and the focus stays, while in the one-line field above it gave
    // the focus up.
    ui.enter();
    ui.textInput("three");
    EXPECT_EQ(story.text, "line one\nline two\nthree");
    tap(ui, {1200, 700});
    EXPECT_EQ(ui.focused(), nullptr);
}

TEST(Interaction, FocusAndPressEndWhenTheirObjectIsHidden) {
    SceneFixture f(kControls);
    Interaction ui(f.scene);
    tap(ui, {700, 25});
    ui.pointerDown({50, 25});
    // Hiding the parent is enough, as the focused field and the pressed button are both its
    // children. afterFrame has to run before the two checks.
    f.at("Menu").setShown(false);
    ui.afterFrame();
    EXPECT_EQ(ui.focused(), nullptr);
    EXPECT_EQ(ui.pressed(), nullptr);
    ui.pointerUp({50, 25});
    // Showing the menu again brings neither focus nor press back, so the text typed next goes
    // nowhere.
    f.at("Menu").setShown(true);
    ui.afterFrame();
    ui.textInput("x");
    EXPECT_EQ(f.at("Menu/Name").input->text, "");
    EXPECT_TRUE(f.calls.empty());
}

struct EscapeCase {
    int line;
    const char* reason;
    const char* scene;
    // Empty when Escape should find nothing to tap; the loop then also expects escape to return
    // false.
    Calls expected;
};

TEST(Interaction, EscapeTapsTheCloseControlOfTheTopDialog) {
    // Later children lie in front of earlier ones, so SettingsPanel is tried before RoomCanvas.
    // The dialogs found here have names ending in Canvas, Panel or Warning. Notice is not one of
    // them, yet its image still blocks the button it covers. TipPanel's CloseButton has a label
    // and no button, so the search goes on to the dialog behind.
    const EscapeCase cases[] = {
        {__LINE__,
         "the top dialog of two",
         R"({"name": "Root", "children": [
             {"name": "RoomCanvas", "children": [{"name": "BackButton", "rect": [0, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 1}}]},
             {"name": "SettingsPanel", "children": [{"name": "CloseButton", "rect": [100, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 2}}]}]})",
         {"tap 2"}},
        {__LINE__,
         "CloseButton before BackButton",
         R"({"name": "HelpWarning", "children": [
             {"name": "BackButton", "rect": [0, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 1}},
             {"name": "CloseButton", "rect": [100, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 2}}]})",
         {"tap 2"}},
        {__LINE__,
         "a hidden dialog is passed over",
         R"({"name": "Root", "children": [
             {"name": "RoomCanvas", "children": [{"name": "BackButton", "rect": [0, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 1}}]},
             {"name": "SettingsPanel", "active": false, "children": [{"name": "CloseButton", "rect": [100, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 2}}]}]})",
         {"tap 1"}},
        {__LINE__,
         "a dialog without a close control is passed over",
         R"({"name": "Root", "children": [
             {"name": "RoomCanvas", "children": [{"name": "BackButton", "rect": [0, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 1}}]},
             {"name": "TipPanel", "rect": [600, 0, 50, 50], "image": {}, "children": [{"name": "CloseButton", "label": {"text": "x"}}]}]})",
         {"tap 1"}},
        {__LINE__,
         "other names do not count",
         R"({"name": "Dialog", "children": [{"name": "CloseButton", "rect": [0, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 1}}]})",
         {}},
        {__LINE__,
         "only a direct child counts",
         R"({"name": "MainCanvas", "children": [{"name": "Bar", "children": [
             {"name": "CloseButton", "rect": [0, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 1}}]}]})",
         {}},
        {__LINE__,
         "a disabled close button is not tapped",
         R"({"name": "MainCanvas", "children": [{"name": "CloseButton", "rect": [0, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 1, "interactable": false}}]})",
         {}},
        {__LINE__,
         "a close button covered by a notice cannot be reached",
         R"({"name": "Root", "children": [
             {"name": "RoomCanvas", "children": [{"name": "BackButton", "rect": [0, 0, 50, 50], "button": {"op": "Test.Tap", "arg": 1}}]},
             {"name": "Notice", "rect": [0, 0, 1280, 720], "image": {}}]})",
         {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.reason);
        SceneFixture f(c.scene);
        Interaction ui(f.scene);
        EXPECT_EQ(ui.escape(), !c.expected.empty());
        EXPECT_EQ(f.calls, c.expected);
    }
}

// ProfileCanvas ends at y 640, which leaves Behind, from 650, in sight but outside the dialog.
// TipCanvas starts inactive; once shown it covers the whole scene and holds no field or button,
// which is how the tests put a notice in front.
const char* kProfileDialog = R"({"name": "Root", "rect": [0, 0, 1280, 720], "children": [
    {"name": "Behind", "rect": [0, 650, 300, 50], "input": {}},
    {"name": "ProfileCanvas", "rect": [0, 0, 1280, 640], "image": {}, "children": [
        {"name": "First", "rect": [100, 100, 300, 50], "input": {"limit": 12}},
        {"name": "Story", "rect": [100, 200, 300, 100], "input": {"multiline": true}},
        {"name": "Locked", "rect": [500, 200, 300, 50], "group": {"interactable": false}, "input": {}},
        {"name": "Second", "rect": [100, 400, 300, 50], "input": {}},
        {"name": "PostButton", "rect": [100, 500, 200, 50], "button": {"op": "Test.Tap", "arg": 7}},
        {"name": "BackButton", "rect": [500, 500, 100, 50], "button": {"op": "Test.Tap", "arg": 1}},
        {"name": "ForwardButton", "rect": [700, 500, 100, 50], "button": {"op": "Test.Tap", "arg": 2}}]},
    {"name": "TipCanvas", "active": false, "rect": [0, 0, 1280, 720], "image": {}}]})";

TEST(Interaction, TabWalksTheFieldsOfTheDialogInFrontOnly) {
    SceneFixture f(kProfileDialog);
    Interaction ui(f.scene);
    std::vector<std::string> walked;
    // Nothing has focus yet, so the first step lands on First. The fourth step forward wraps from
    // Second to First, and the two steps back wrap to Second and then reach Story.
    for (bool backwards : {false, false, false, false, true, true}) {
        // An ASSERT, because the next line dereferences focused and must not run after a failed
        // step.
        ASSERT_TRUE(ui.tab(backwards));
        walked.push_back(ui.focused()->name());
    }
    EXPECT_EQ(walked, (Calls{"First", "Story", "Second", "First", "Second", "Story"}))
        << "the locked field and the one outside the dialog are skipped";

    f.at("Root/TipCanvas").setShown(true);
    ui.afterFrame();
    EXPECT_FALSE(ui.tab(false)) << "a notice over the dialog takes the keyboard's reach away";
}

TEST(Interaction, EnterInAOneLineFieldConfirmsItsDialog) {
    SceneFixture f(kProfileDialog);
    Interaction ui(f.scene);
    tap(ui, {200, 250});
    ui.textInput("a");
    ui.enter();
    EXPECT_EQ(f.at("Root/ProfileCanvas/Story").input->text, "a\n");
    EXPECT_TRUE(f.calls.empty()) << "a new line in a multi-line field confirms nothing";

    tap(ui, {200, 425});
    // Second has one line, so Enter goes on to tap PostButton, whose arg is 7, and leaves the
    // field.
    ui.enter();
    EXPECT_EQ(f.calls, (Calls{"tap 7"}));
    EXPECT_EQ(ui.focused(), nullptr);

    // First gets the focus before the notice appears. Enter then finds PostButton covered, and
    // calls still holds the one entry from before.
    tap(ui, {200, 125});
    f.at("Root/TipCanvas").setShown(true);
    ui.afterFrame();
    ui.enter();
    EXPECT_EQ(f.calls, (Calls{"tap 7"})) << "the confirming button under a notice is out of reach";
}

TEST(Interaction, ArrowKeysTapThePageButtonsUnlessAFieldHasTheKeyboard) {
    SceneFixture f(kProfileDialog);
    Interaction ui(f.scene);
    EXPECT_TRUE(ui.turnPage(true));
    EXPECT_TRUE(ui.turnPage(false));
    EXPECT_EQ(f.calls, (Calls{"tap 2", "tap 1"}));

    tap(ui, {200, 125});
    EXPECT_FALSE(ui.turnPage(true));
    ui.enter();  // confirms and leaves the field
    // Enter has just tapped PostButton. Its entry is cleared so that the last check sees the arrow
    // key alone.
    f.calls.clear();
    f.at("Root/ProfileCanvas/ForwardButton").setShown(false);
    ui.afterFrame();
    EXPECT_FALSE(ui.turnPage(true)) << "the last page hides its forward button";
    EXPECT_TRUE(f.calls.empty());
}

TEST(Interaction, ADialogComingToTheFrontFocusesItsFirstField) {
    SceneFixture f(kProfileDialog);
    auto& dialog = f.at("Root/ProfileCanvas");
    // Hidden before the Interaction is made, so no dialog is in front on the first frame and
    // Behind is the one field in sight.
    dialog.setShown(false);
    Interaction ui(f.scene);
    ui.afterFrame();
    EXPECT_EQ(ui.focused(), nullptr) << "a field outside any dialog is not taken";

    dialog.setShown(true);
    // The dialog takes the focus on the frame where it comes to the front, not on each frame it
    // stays there. The checks after the two taps below rely on that.
    ui.afterFrame();
    ASSERT_EQ(ui.focused(), &f.at("Root/ProfileCanvas/First"));
    ui.textInput("小明");
    EXPECT_EQ(f.at("Root/ProfileCanvas/First").input->text, "小明") << "the first keys reach the field";

    tap(ui, {200, 425});
    ui.afterFrame();
    EXPECT_EQ(ui.focused(), &f.at("Root/ProfileCanvas/Second")) << "the player's own choice stays";
    tap(ui, {1000, 600});
    ui.afterFrame();
    EXPECT_EQ(ui.focused(), nullptr) << "a tap beside the fields leaves them, and the dialog does not take it back";

    // A notice over the dialog and gone again: the dialog comes to the front once more.
    f.at("Root/TipCanvas").setShown(true);
    ui.afterFrame();
    EXPECT_EQ(ui.focused(), nullptr);
    f.at("Root/TipCanvas").setShown(false);
    ui.afterFrame();
    EXPECT_EQ(ui.focused(), &f.at("Root/ProfileCanvas/First"));
}

// A locator as the renderer would give one for a monospaced font: 20 units a byte from the
// field's left edge.
std::size_t monospaced(const SceneObject& field, Point p) {
    auto& text = field.input->text;
    // Adding a half before the cast rounds to the nearest gap between characters: x 161 gives
    // 3.05, then 3.55, then 3. A point left of the field would go negative, which an unsigned type
    // cannot hold, so it is raised to 0 first.
    auto offset = static_cast<std::size_t>(std::max(0.0f, (p.x - 100) / 20 + 0.5f));
    // A point past the text gives its end. Bytes and characters match here because the field holds
    // ASCII whenever it is pressed.
    return std::min(offset, text.size());
}

TEST(Interaction, APressPlacesTheCaretAndADragOrShiftSelects) {
    SceneFixture f(kProfileDialog);
    Interaction ui(f.scene);
    ui.locateCaretsWith(monospaced);
    auto& first = *f.at("Root/ProfileCanvas/First").input;
    first.text = "abcdef";

    tap(ui, {161, 125});
    ASSERT_EQ(ui.focused(), &f.at("Root/ProfileCanvas/First"));
    EXPECT_EQ(ui.selection(), (Selection{3, 3})) << "the tap that focuses places the caret too";
    ui.textInput("X");
    EXPECT_EQ(first.text, "abcXdef");

    // The press sets the anchor at 1 and the drag takes the caret to 4, which selects b, c and the
    // X typed before.
    ui.pointerDown({121, 125});
    ui.pointerMove({181, 125});
    ui.pointerUp({181, 125});
    EXPECT_EQ(ui.selection(), (Selection{1, 4}));
    EXPECT_EQ(ui.copy(), "bcX");
    EXPECT_EQ(ui.cut(), "bcX");
    EXPECT_EQ(first.text, "adef");

    tap(ui, {100, 125});
    // The second argument is shift: the anchor stays at 0 from the tap before and the caret goes
    // to 3.
    ui.pointerDown({160, 125}, true);
    ui.pointerUp({160, 125});
    EXPECT_EQ(ui.copy(), "ade");
    EXPECT_TRUE(ui.moveCaret(CaretMove::End, true));
    EXPECT_EQ(ui.copy(), "adef");
    ui.paste("\xff");
    EXPECT_EQ(first.text, "adef") << "what is not UTF-8 replaces nothing";
    // The rejected paste left the selection in place, so this one still replaces all of "adef".
    ui.paste("好");
    EXPECT_EQ(first.text, "好");

    // While the input method composes, the editing keys are its own.
    ui.composition("ni");
    ui.moveCaret(CaretMove::Home, false);
    ui.selectAll();
    ui.backspace();
    EXPECT_EQ(ui.cut(), "");
    // The text lands after 好, which shows the keys above did nothing: after Home it would stand in
    // front, after select-all it would replace 好.
    ui.textInput("你");
    EXPECT_EQ(first.text, "好你");

    // Enter taps PostButton, the "tap 7" below, and leaves the field, so the same arrow keys now
    // fall to turnPage.
    ui.enter();
    EXPECT_FALSE(ui.moveCaret(CaretMove::Left, false)) << "without a field the arrows are free to turn pages";
    EXPECT_TRUE(ui.turnPage(false));
    EXPECT_EQ(f.calls, (Calls{"tap 7", "tap 1"}));
}

// A rotation mid-answer: the same objects at their upright places, the text being typed, the
// focus and a list's scroll untouched; taps land on the upright places at once.
TEST(Interaction, TurningTheOutputMovesObjectsAndKeepsWhatThePlayerDid) {
    SceneFixture f(
        R"({"name": "Dialog", "rect": [0, 0, 1280, 720], "upright": {"rect": [0, 0, 720, 1280]}, "children": [
        {"name": "Field", "rect": [100, 100, 600, 60], "input": {"limit": 20},
         "label": {"size": 28}, "upright": {"rect": [40, 300, 640, 90], "size": 34}},
        {"name": "Go", "rect": [800, 100, 200, 60], "upright": {"rect": [40, 1100, 640, 100]}, "button": {"op": "Test.Tap", "arg": 1}},
        {"name": "List", "rect": [100, 300, 400, 200], "upright": {"rect": [40, 500, 640, 300]}, "layout": {"scroll": true},
         "children": [{"name": "A", "rect": [0, 0, 0, 800]}]}]})");
    Interaction ui(f.scene);
    tap(ui, {150, 130});
    ui.textInput("一半");
    ui.composition("打");
    // Within reach in both layouts: 800 of content leaves 600 to scroll in a view 200 high and 500
    // in one 300 high.
    f.at("Dialog/List").layout->scrollOffset = 120;

    // No afterFrame follows: placement, label size and tap areas are expected to be the new ones
    // straight after this call.
    ui.orient(Orientation::Upright);
    auto& field = f.at("Dialog/Field");
    EXPECT_EQ(ui.placement().find(&field)->box, (Box{40, 300, 640, 90}));
    EXPECT_FLOAT_EQ(field.label->size, 34);
    EXPECT_EQ(ui.focused(), &field);
    EXPECT_EQ(field.input->text, "一半");
    EXPECT_EQ(ui.compositionText(), "打");
    EXPECT_FLOAT_EQ(f.at("Dialog/List").layout->scrollOffset, 120);
    // Go spans y 1100 to 1200 upright and 100 to 160 sideways, so this point hits it in the new
    // layout alone.
    tap(ui, {360, 1150});
    EXPECT_EQ(f.calls, (Calls{"tap 1"}));

    // The front end's own move of a dialog holds in either layout.
    f.at("Dialog").adjust = Rect{0, -200, 0, 0};
    ui.orient(Orientation::Sideways);
    EXPECT_EQ(ui.placement().find(&field)->box, (Box{100, -100, 600, 60}));
    EXPECT_FLOAT_EQ(field.label->size, 28);
    EXPECT_EQ(field.input->text, "一半");
}

}  // namespace
}  // namespace qa::frontend::test
