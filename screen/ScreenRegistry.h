#pragma once
// The shared screen's behaviour, by the name its scene file uses.

namespace qa {

class Registry;

void registerScreen(Registry& registry);

}  // namespace qa
