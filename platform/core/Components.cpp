/*
 * Carries out the state changes of input fields, toggles, dropdowns and sounds, firing a binding
 * only when a value really changes.
 */
#include "platform/core/Components.h"

#include "platform/core/Scene.h"
#include "platform/core/Utf8.h"

namespace qa {

void InputField::setTyped(std::string typed) {
    text = characterLimit > 0 ? utf8::truncate(typed, static_cast<std::size_t>(characterLimit)) : std::move(typed);
}

void Toggle::apply(bool on) {
    if (on == on_) return;
    on_ = on;
    if (binding && (!onlyWhenOn || on_)) binding();
}

void Toggle::set(bool on) {
    if (group.empty() || !owner) return apply(on);
    if (!on) return;  // a grouped toggle goes off only when another one comes on
    if (on_) return;
    // The others go off before this one comes on, so their bindings run while this toggle still
    // reads as off.
    for (auto* other : owner->scene().toggleGroup(group))
        if (other != this) other->apply(false);
    apply(true);
}

void Dropdown::choose(int index) {
    // Choosing the current option again does nothing.
    if (index < 0 || index >= static_cast<int>(options.size()) || index == value) return;
    value = index;
    binding();
}

void Sound::play() {
    ++timesPlayed;
    if (owner) owner->scene().requestSound(clip);
}

}  // namespace qa
