#pragma once

namespace qa {

class Registry;

// The create and enter dialogs, the room screen's header, editor and confirmations, and the
// ways out of a room.
void registerRooms(Registry& registry);

}  // namespace qa
