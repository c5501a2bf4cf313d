/*
 * Maps card positions to scene names and back, and binds a card's labels, image and opacity groups
 * by child name. The bound structs hold references into the scene, so writing through one changes
 * the card itself, and none may outlive its card.
 */
#include "play/CardParts.h"

#include "platform/core/SceneObject.h"

namespace qa {

namespace {

OpacityGroup& opacityOf(SceneObject& object) {
    if (!object.opacity)
        throw SceneError(object.sourceFile() + ": " + object.path() + ": needs a \"group\" with an opacity");
    return *object.opacity;
}

}  // namespace

std::string cardName(std::int32_t position) {
    return position == 0 ? std::string("PeopleCard") : "PeopleCard (" + std::to_string(position) + ")";
}

// Compares with the generated names instead of parsing, so "PeopleCard (3)" gives 3 while
// "PeopleCard (0)" and "PeopleCard (6)" give nothing.
std::optional<std::int32_t> cardPosition(std::string_view name) {
    for (std::int32_t i = 0; i < cardCount; ++i)
        if (name == cardName(i)) return i;
    return std::nullopt;
}

// On null, ChangeCharacterPoor leaves the card's former text standing.
const char* sexLabel(std::int32_t sex) {
    switch (sex) {
        case 0: return "未知";
        case 1: return "女";
        case 2: return "男";
        default: return nullptr;
    }
}

BigCardParts::BigCardParts(SceneObject& card)
    : PeopleName(card.require("PeopleName").requireLabel()),
      Sex(card.require("Sex").requireLabel()),
      ProfilePhoto(card.require("ProfilePhoto").requireImage()),
      Signature(card.require("Signature").requireLabel()),
      Collection(card.require("Collection").requireLabel()) {}

CardParts::CardParts(SceneObject& card)
    : BigCardParts(card),
      Crown(opacityOf(card.require("Crown"))),
      Ready(opacityOf(card.require("Ready"))),
      Inputing(opacityOf(card.require("Inputing"))),
      Whole(opacityOf(card)) {}

}  // namespace qa
