/*
 * Turns pointer, wheel and key input into actions on the scene's controls. A press records its
 * target, moves may turn it into a list drag or a text selection, and a release activates the
 * control if it is still the target. Handlers look objects up through placement(), which rebuilds
 * lazily once dirty_ is set, so whatever may change the layout has to set that flag. The object
 * pointers kept between events are checked in afterFrame, which must run after the scene has
 * changed and before they are used again. An open drop-down list takes presses and the wheel ahead
 * of the scene.
 */
#include "frontend/model/Interaction.h"

#include "frontend/model/HitTest.h"
#include "frontend/model/KeyTargets.h"
#include "frontend/model/KeyboardLift.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Utf8.h"

#include <cmath>

namespace qa::frontend {
namespace {

constexpr float kDragStart = 10;  // reference units a press may wander before it drags a list
constexpr float kWheelStep = 48;

// A tap's operation is game code; if it throws, the operation ends there and the window goes on.
template <typename F>
void guarded(const SceneObject& object, F&& action) {
    try {
        action();
    } catch (const std::exception& e) {
        log().error("tap on \"{}\" ended by an exception: {}", object.path(), e.what());
    }
}

}  // namespace

void Interaction::orient(Orientation orientation) {
    if (scene_.orientation() == orientation) return;
    scene_.setOrientation(orientation);
    dirty_ = true;
}

float Interaction::screenHeight() const { return Box::reference(scene_.orientation()).h; }

// The reference is to a member that is rebuilt in place, so a later call can change what an
// earlier caller holds.
const Placement& Interaction::placement() {
    if (dirty_) {
        placement_.rebuild(scene_.root());
        dirty_ = false;
        // The flag is already cleared here, and the lift is worked out from the fresh, unlifted
        // boxes. An object missing from the placement is not lifted.
        if (visible_ && lifted_ && placement_.find(lifted_)) liftAboveKeyboard();
    }
    return placement_;
}

// The lifts move the objects through their `adjust` while the placement is built, and only
// then: the scene keeps no trace of the keyboard, so no object is left moved when its dialog
// closes or the tree changes.
void Interaction::liftAboveKeyboard() {
    auto lifts = keyboardLifts(placement_, *lifted_, *visible_);
    if (lifts.empty()) return;
    for (auto& lift : lifts) {
        lift.object->adjust.y += lift.dy;
        lift.object->adjust.h += lift.dh;
    }
    placement_.rebuild(scene_.root());
    // The same amounts are taken off again right after the rebuild. The placement keeps the moved
    // boxes while the objects get their own values back, so repeated rebuilds do not add up.
    for (auto& lift : lifts) {
        lift.object->adjust.y -= lift.dy;
        lift.object->adjust.h -= lift.dh;
        if (lift.toFront) placement_.bringToFront(*lift.object);
    }
}

void Interaction::keyboardLeaves(std::optional<Box> visible) {
    if (visible == visible_) return;
    visible_ = visible;
    // Losing focus alone keeps the lifted object. It is let go here, once the keyboard has left,
    // so the layout does not jump while the keyboard is still shown.
    if (!visible) lifted_ = nullptr;
    dirty_ = true;
}

bool Interaction::stillThere(const SceneObject* object) { return object && placement().find(object); }

void Interaction::afterFrame() {
    // Must come first, so that the checks below search a placement built from the scene as it is
    // now.
    dirty_ = true;
    // The order of the tests matters: interactable() is called only on an object that was found,
    // as the pointer may refer to one that is gone.
    if (focused_ && (!stillThere(focused_) || !focused_->interactable())) focus(nullptr);
    focusDialogInFront();
    if (dropdown_ && (!stillThere(dropdown_) || !dropdown_->interactable())) closeDropdown();
    if (!stillThere(pressed_)) pressed_ = nullptr;
    if (!stillThere(hovered_)) hovered_ = nullptr;
    if (!stillThere(dragTarget_)) dragTarget_ = nullptr;
    if (!stillThere(lifted_)) lifted_ = nullptr;
}

// A dialog that comes to the front with fields gives its first one the focus, unless the
// player already types in one of its fields.
void Interaction::focusDialogInFront() {
    auto* first = nextField(placement(), nullptr, false);
    auto* dialog = first ? dialogOf(*first) : nullptr;
    // Acts only when the front dialog changes. Otherwise a player who leaves a field would be
    // given the focus back on every frame.
    if (dialog == dialogInFront_) return;
    dialogInFront_ = dialog;
    if (dialog && (!focused_ || dialogOf(*focused_) != dialog)) focus(first);
}

void Interaction::pointerDown(Point p, bool extend) {
    // Clears what an unfinished earlier gesture left, so a press does not inherit its drag or
    // picked row.
    pointerCancel();
    pressPoint_ = lastPoint_ = p;
    if (dropdown_ && pressOnList(p)) return;
    auto& here = placement();
    pressed_ = tapTarget(here, p);
    pressedInside_ = pressed_ != nullptr;
    dragTarget_ = scrollTarget(here, p);
    if (focused_ && pressed_ != focused_) focus(nullptr);
    // Focus still set at this point means the press landed on the focused field itself. The caret
    // goes there at once and further moves extend the selection from it.
    if (focused_ && composition_.empty()) {
        placeCaret(p, extend);
        selecting_ = true;
    }
}

void Interaction::placeCaret(Point p, bool extend) {
    auto* editor = editing();
    if (!editor) return;
    // Without a locator the caret goes to the end of the text.
    editor->place(locateCaret_ ? locateCaret_(*focused_, p) : focused_->input->text.size(), extend);
}

void Interaction::pointerMove(Point p) {
    auto& here = placement();
    hovered_ = tapTarget(here, p);
    if (auto list = openList()) highlighted_ = list->optionAt(p);
    // Distance is measured from the press, not from the last move, so many small steps also add up
    // to a drag.
    if (dragTarget_ && !dragging_ && std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) > kDragStart) {
        dragging_ = true;
        pressed_ = nullptr;
        // Starting again from the press point makes the first scroll cover the whole way. A press
        // at y 300 moved to 285 scrolls by 15, not just by the last step. Clearing the pressed
        // control above keeps the release from counting as a tap.
        lastPoint_ = pressPoint_;
    }
    if (dragging_) scroll(*dragTarget_, lastPoint_.y - p.y);
    if (selecting_ && !dragging_) placeCaret(p, true);
    if (pressed_) pressedInside_ = hovered_ == pressed_;
    lastPoint_ = p;
}

void Interaction::pointerUp(Point p) {
    if (pressedOption_ >= 0) {
        releaseOnList(p);
    } else if (pressed_ && !dragging_ && tapTarget(placement(), p) == pressed_) {
        // Noted before activate, which moves the focus and would make the comparison false. A
        // field that already had the focus got its caret on the press.
        bool newField = pressed_->input && pressed_ != focused_;
        activate(*pressed_);
        if (newField) placeCaret(p, false);
    }
    pointerCancel();
}

void Interaction::pointerCancel() {
    pressed_ = nullptr;
    pressedInside_ = false;
    dragTarget_ = nullptr;
    dragging_ = false;
    selecting_ = false;
    pressedOption_ = -1;
}

// With the list open, a press either picks a row or closes the list; nothing under it is hit.
bool Interaction::pressOnList(Point p) {
    auto list = openList();
    // A list that can no longer be placed counts as a miss, so the press closes it.
    pressedOption_ = list ? list->optionAt(p) : -1;
    if (pressedOption_ < 0) closeDropdown();
    return true;
}

void Interaction::releaseOnList(Point p) {
    auto list = openList();
    if (!list || list->optionAt(p) != pressedOption_) return;
    // Both values are copied because closeDropdown resets them. Closing first means the list is
    // already gone when choose runs, even if that throws.
    auto* object = dropdown_;
    int option = pressedOption_;
    closeDropdown();
    if (!object->interactable()) return;
    dirty_ = true;
    guarded(*object, [&] { object->dropdown->choose(option); });
}

void Interaction::wheel(Point p, float notches) {
    if (auto list = openList()) {
        if (list->panel.contains(p)) {
            auto* placed = placement().find(dropdown_);
            // An open list implies its control was placed, so the lookup above succeeds. A
            // positive notch shows earlier rows: one notch from first 3 gives 2, and the result is
            // clamped to the options.
            listFirst_ = list->scrolled(placed->box, -static_cast<int>(std::lround(notches)), screenHeight()).first;
        }
        // The wheel is swallowed outside the panel too, so the scene does not scroll away under
        // the open list.
        return;
    }
    if (auto* target = scrollTarget(placement(), p)) scroll(*target, -notches * kWheelStep);
}

void Interaction::scroll(SceneObject& layoutObject, float by) {
    layoutObject.layout->scrollOffset += by;
    dirty_ = true;
}

void Interaction::activate(SceneObject& control) {
    if (!control.interactable()) return;
    // Set before the action runs, so the placement is rebuilt even if the action throws halfway.
    dirty_ = true;
    if (control.button) {
        if (acceptsTaps(control)) guarded(control, [&] { control.button->binding(); });
    } else if (control.toggle) {
        auto& toggle = *control.toggle;
        // A toggle in a group is set on by every tap, so tapping the chosen one does not switch it
        // off. One without a group flips.
        guarded(control, [&] { toggle.set(!toggle.group.empty() || !toggle.isOn()); });
    } else if (control.dropdown) {
        dropdown_ = &control;
        // Starts the window at the chosen option, and openList clamps it: value 18 of 20 options
        // with 8 rows shown starts at 12.
        listFirst_ = control.dropdown->value;
        highlighted_ = control.dropdown->value;
    } else if (control.input) {
        focus(&control);
    }
}

void Interaction::focus(SceneObject* input) {
    // Focusing the same field again must not reset its caret or drop the text being composed.
    if (input == focused_) return;
    focused_ = input;
    // Clearing the focus leaves this as it was; keyboardLeaves and afterFrame are what release it.
    if (input) lifted_ = input;
    dirty_ = true;
    editor_.edit(input ? &*input->input : nullptr);
    composition_.clear();
}

FieldEditor* Interaction::editing() { return focused_ && focused_->interactable() ? &editor_ : nullptr; }

void Interaction::closeDropdown() {
    dropdown_ = nullptr;
    pressedOption_ = -1;
    highlighted_ = -1;
}

std::optional<DropdownList> Interaction::openList() {
    if (!dropdown_) return std::nullopt;
    auto* placed = placement().find(dropdown_);
    if (!placed) return std::nullopt;
    return DropdownList::open(placed->box, static_cast<int>(dropdown_->dropdown->options.size()), listFirst_,
                              screenHeight());
}

void Interaction::textInput(std::string_view text) {
    auto* editor = editing();
    if (!editor) return;
    // Arriving text ends the composition, which gives the editing keys back to the editor.
    composition_.clear();
    editor->insert(text);
}

// While the input method composes, the editing keys belong to it.
void Interaction::backspace() {
    if (auto* editor = editing(); editor && composition_.empty()) editor->erase(false);
}

void Interaction::deleteForward() {
    if (auto* editor = editing(); editor && composition_.empty()) editor->erase(true);
}

bool Interaction::moveCaret(CaretMove move, bool extend) {
    auto* editor = editing();
    if (!editor) return false;
    if (composition_.empty()) editor->move(move, extend);
    // Also true while composing: the key counts as handled although the caret stays put.
    return true;
}

void Interaction::selectAll() {
    if (auto* editor = editing(); editor && composition_.empty()) editor->selectAll();
}

std::string Interaction::copy() const { return editor_.selected(); }

std::string Interaction::cut() {
    auto* editor = editing();
    return editor && composition_.empty() ? editor->cut() : std::string();
}

void Interaction::paste(std::string_view text) {
    // The editor works with character boundaries, so bytes that are not valid UTF-8 are refused
    // before they reach the field.
    if (!utf8::valid(text)) {
        log().info("paste ignored: the clipboard text is not valid UTF-8");
        return;
    }
    textInput(text);
}

void Interaction::replaceText(std::string_view text) {
    auto* editor = editing();
    if (!editor || !utf8::valid(text)) return;
    composition_.clear();
    editor->replaceAll(text);
}

void Interaction::enter() {
    if (!focused_) return;
    if (focused_->input->multiline) {
        textInput("\n");
        return;
    }
    // Looked up before the focus is cleared, because the search starts from the focused field. The
    // focus is gone by the time the button's action runs.
    auto* confirm = confirmButton(placement(), *focused_);
    focus(nullptr);
    if (confirm) activate(*confirm);
}

bool Interaction::tab(bool backwards) {
    if (dropdown_) return false;
    // With nothing focused the search gets a null start, the same call that finds a dialog's first
    // field.
    auto* next = nextField(placement(), focused_, backwards);
    if (!next) return false;
    focus(next);
    return true;
}

bool Interaction::turnPage(bool forward) {
    // While a field has the focus or a list is open, the page keys are left to the caller.
    if (dropdown_ || focused_) return false;
    auto* button = pageButton(placement(), forward);
    if (!button) return false;
    activate(*button);
    return true;
}

bool Interaction::escape() {
    // One press undoes one layer: an open list closes first, and the dialog's button is tapped
    // only by the next press.
    if (dropdown_) {
        closeDropdown();
        return true;
    }
    auto* button = escapeButton(placement());
    if (!button) return false;
    // Runs only once a button is found, so an escape with nothing to close leaves the player
    // typing.
    focus(nullptr);
    activate(*button);
    return true;
}

}  // namespace qa::frontend
