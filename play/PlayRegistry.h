#pragma once

namespace qa {

class Registry;

// The operations of the question cycle, the player cards and the reveal that the room
// screen's controls are bound to, and the panels their dialogs open and close.
void registerPlay(Registry& registry);

}  // namespace qa
