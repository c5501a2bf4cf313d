#pragma once
// What the play operations share: the two controllers of this device, the room the player is
// in and the question-state payload. Main thread of the device.

#include "platform/roomclient/PropertyMap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qa {

class MainControl;
class RoomControl;
class RoomClient;
struct Room;

namespace play {

MainControl& mainControl();
RoomControl& roomControl();

// The client of the connection run that last started; an error ends the calling operation
// when there is none.
std::shared_ptr<RoomClient> requireClient();
// The room the player is in, or null.
const Room* currentRoom();
// The list position of the player with this actor id in the current room, if he is in it.
std::optional<std::int32_t> playerPosition(std::int32_t actorId);

// "IsAnswering", "NowQuestion", "NowQuestionIndexInseve", in this order.
PropertyMap questionState(bool isAnswering, const std::string& question, const std::string& key);

}  // namespace play
}  // namespace qa
