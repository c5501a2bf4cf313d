#pragma once
// The named children of a player card and of the big card. The cards are found by their
// names in the room screen ("PeopleCard" .. "PeopleCard (5)"), their parts by name inside
// each card; a missing part is a SceneError naming the file and path, raised when the room
// screen is created (it checks every card once) rather than mid-game.

#include "platform/core/Components.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qa {

class SceneObject;

inline constexpr std::int32_t cardCount = 6;
// The opacity of the card of a player who is away.
inline constexpr float inactiveCardAlpha = 0.4f;

// "PeopleCard" for 0, "PeopleCard (1)" .. "PeopleCard (5)" after it.
std::string cardName(std::int32_t position);
// The position a card name stands for, or nothing for any other name.
std::optional<std::int32_t> cardPosition(std::string_view name);

// "未知", "女", "男" for 0, 1, 2; null for any other value.
const char* sexLabel(std::int32_t sex);

struct BigCardParts {
    explicit BigCardParts(SceneObject& card);
    Label& PeopleName;
    Label& Sex;
    Image& ProfilePhoto;
    Label& Signature;
    Label& Collection;
};

struct CardParts : BigCardParts {
    explicit CardParts(SceneObject& card);
    OpacityGroup& Crown;
    OpacityGroup& Ready;
    OpacityGroup& Inputing;
    OpacityGroup& Whole;  // the card's own group: dims avatar, texts and background together
};

}  // namespace qa
