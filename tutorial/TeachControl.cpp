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
    if (_instance == this) _instance = nullptr;
}

void TeachControl::onFirstFrame() {
    Page = 0;
    Arrow[1]->SetActive(false);
}

void TeachControl::ChangePage(bool Isadd) {
    // The arrows are hidden at the ends; a turn past an end from anywhere else changes nothing.
    int next = Page + (Isadd ? 1 : -1);
    if (next < 0 || next > lastPage) return;
    for (auto* page : Pages) page->SetActive(false);
    Page = next;
    Pages[static_cast<std::size_t>(Page)]->SetActive(true);
    if (Page == 0) {
        Arrow[1]->SetActive(false);
    } else if (Page == lastPage) {
        Arrow[0]->SetActive(false);
    } else {
        Arrow[0]->SetActive(true);
        Arrow[1]->SetActive(true);
    }
}

}  // namespace qa
