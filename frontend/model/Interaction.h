#pragma once
// What the player's pointer and keyboard do to the scene, without any window: the window turns
// its events into these calls (in reference units), and tests make the same calls directly.
// A tap runs exactly the component operation the headless driver runs for the same object:
// `Button::binding()`, `Toggle::set(...)`, `Dropdown::choose(i)` from the open list, and typed
// text through the FieldEditor of the focused field (which holds the field's character limit);
// only on objects that are `interactable()`. When a dialog with input fields comes to the
// front, its first field takes the focus, so the first keys typed reach it.
//
// A press becomes a tap on release over the same control; a press that moves more than a few
// units inside a scrolling list drags the list instead. The interaction state (the pressed
// control, the focused input with its unfinished composition, the open drop-down) points into
// the tree and is dropped in `afterFrame` when its object is no longer shown. Main thread.

#include "frontend/model/DropdownList.h"
#include "frontend/model/FieldEditor.h"
#include "frontend/model/Placement.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qa {
class Scene;
}

namespace qa::frontend {

class Interaction {
public:
    explicit Interaction(Scene& scene) : scene_(scene) {}

    // Where in a field's text a point falls, as a caret offset: the renderer knows, since it
    // lays the text out. Without one, a tap on a field puts the caret at the text's end.
    using CaretLocator = std::function<std::size_t(const SceneObject& field, Point p)>;
    void locateCaretsWith(CaretLocator locator) { locateCaret_ = std::move(locator); }

    // The layout of the output's orientation (the window's or page's, each time it is drawn);
    // a change moves the objects and keeps every state, focus and composition included.
    void orient(Orientation orientation);
    // The placement as of now, rebuilt if an action may have changed the tree since; while the
    // keyboard covers part of the screen, with the focused field's dialog lifted above it.
    const Placement& placement();
    // The part of the screen an on-screen keyboard leaves visible, in reference units; nullopt
    // when nothing covers the screen.
    void keyboardLeaves(std::optional<Box> visible);
    // After every device frame (which may have removed objects).
    void afterFrame();

    // `extend` (Shift held): a press on the focused field selects up to there.
    void pointerDown(Point p, bool extend = false);
    void pointerMove(Point p);
    void pointerUp(Point p);
    void pointerCancel();
    // The pointer is gone (a finger lifted, the mouse left the window): nothing is hovered.
    void pointerLeft() { hovered_ = nullptr; }
    // Wheel notches; positive moves the content down (towards its top).
    void wheel(Point p, float notches);

    void textInput(std::string_view text);
    void composition(std::string text) { composition_ = std::move(text); }
    void backspace();
    void deleteForward();
    // Arrows, Home and End in the focused field; false when no field has the keyboard.
    bool moveCaret(CaretMove move, bool extend);
    void selectAll();
    // The selected text for the clipboard (empty when nothing is selected); `cut` takes it out.
    std::string copy() const;
    std::string cut();
    void paste(std::string_view text);
    // The focused field's whole text as an editor outside the scene holds it (the page's HTML
    // input over the field): the same rules as typing, the field's character limit included.
    void replaceText(std::string_view text);
    // A new line in a multi-line field; in a one-line field, a tap on its dialog's confirming
    // button (or only the end of typing when it has none).
    void enter();
    // Focus to the next (previous) field of the dialog in front; false when there is none.
    bool tab(bool backwards);
    // The arrow keys: a tap on the page button of the dialog in front, unless a field has
    // the keyboard; false when nothing was turned.
    bool turnPage(bool forward);
    // Closes the open drop-down list, or taps the top dialog's close control; false when
    // there was nothing to close.
    bool escape();

    SceneObject* focused() const { return focused_; }
    const std::string& compositionText() const { return composition_; }
    Selection selection() const { return editor_.selection(); }
    // The control being pressed while the pointer is still on it, for the pressed look.
    SceneObject* pressed() const { return pressedInside_ ? pressed_ : nullptr; }
    SceneObject* hovered() const { return hovered_; }
    SceneObject* openDropdown() const { return dropdown_; }
    std::optional<DropdownList> openList();
    int highlightedOption() const { return highlighted_; }

private:
    void activate(SceneObject& control);
    void focus(SceneObject* input);
    void focusDialogInFront();
    void liftAboveKeyboard();
    FieldEditor* editing();
    void placeCaret(Point p, bool extend);
    void closeDropdown();
    bool pressOnList(Point p);
    void releaseOnList(Point p);
    void scroll(SceneObject& layoutObject, float by);
    bool stillThere(const SceneObject* object);
    float screenHeight() const;

    Scene& scene_;
    Placement placement_;
    bool dirty_ = true;
    std::optional<Box> visible_;
    // The field whose dialog the keyboard lifts: the focused one, or the last one while the
    // keyboard stays up after it (a tap on the lifted confirming button takes the focus away
    // as it presses).
    SceneObject* lifted_ = nullptr;

    SceneObject* pressed_ = nullptr;
    bool pressedInside_ = false;
    SceneObject* hovered_ = nullptr;
    SceneObject* dragTarget_ = nullptr;  // the scrolling list under the press
    bool dragging_ = false;
    Point pressPoint_;
    Point lastPoint_;

    SceneObject* focused_ = nullptr;
    FieldEditor editor_;
    std::string composition_;
    CaretLocator locateCaret_;
    bool selecting_ = false;                      // a press on the focused field drags the selection
    const SceneObject* dialogInFront_ = nullptr;  // the dialog whose first field got the focus

    SceneObject* dropdown_ = nullptr;
    int listFirst_ = 0;
    int pressedOption_ = -1;
    int highlighted_ = -1;
};

}  // namespace qa::frontend
