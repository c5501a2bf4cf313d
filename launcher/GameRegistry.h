#pragma once
// Everything the game's scene files may name: its behaviours and the operations its controls
// are bound to. One function per folder fills its part; registerGame calls them all.

namespace qa {

class Registry;

void registerGame(Registry& registry);

}  // namespace qa
