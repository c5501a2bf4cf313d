/*
 * Moves a tutorial through its pages one step at a time. The constructor looks up the pages and
 * arrows and publishes the object through `_instance`; `ChangePage` then swaps the visible page
 * and adjusts the arrows.
 */
#include "tutorial/TeachControl.h"

#include "platform/core/SceneObject.h"

#include <string>

namespace qa {
namespace {
constexpr int lastPage = 5;
}

TeachControl::TeachControl(SceneObject& owner) : Behaviour(owner) {
    for (std::size_t i = 0; i < Pages.size(); ++i) Pages[i] = &owner.require("Page (" + std::to_string(i) + ")");
    Arrow[0] = &owner.require("NextArrow");
    Arrow[1] = &owner.require("PreviousArrow");
    _instance = this;
}

TeachControl::~TeachControl() {
    // Another controller may have replaced the pointer since, and its entry must stay.
    if (_instance == this) _instance = nullptr;
}

void TeachControl::onFirstFrame() {
    Page = 0;
    Arrow[1]->setShown(false);
}

void TeachControl::ChangePage(bool Isadd) {
    // The arrows are hidden at the ends; a turn past an end from anywhere else changes nothing.
    int next = Page + (Isadd ? 1 : -1);
    if (next < 0 || next > lastPage) return;
    for (auto* page : Pages) page->setShown(false);
    Page = next;
    Pages[static_cast<std::size_t>(Page)]->setShown(true);
    // An end is reached only from its neighbour, where both arrows are on, so hiding one is
    // enough.
    if (Page == 0) {
        Arrow[1]->setShown(false);
    } else if (Page == lastPage) {
        Arrow[0]->setShown(false);
    } else {
        Arrow[0]->setShown(true);
        Arrow[1]->setShown(true);
    }
}

}  // namespace qa
