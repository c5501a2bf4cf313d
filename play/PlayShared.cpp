/*
 * Looks up the controllers, client and room afresh on each call, so callers see the present
 * connection and no state is kept here.
 */
#include "play/PlayShared.h"

#include "app/InstanceOps.h"
#include "app/MainControl.h"
#include "platform/roomclient/RoomClient.h"
#include "protocol/RoomProtocol.h"
#include "rooms/RoomControl.h"

#include <stdexcept>

namespace qa::play {

MainControl& mainControl() { return instanceOf<MainControl>("MainControl"); }

RoomControl& roomControl() { return instanceOf<RoomControl>("RoomControl"); }

// Returns shared ownership, so a caller that suspends, as SetCharacter does, keeps its client even
// if the controller takes another.
std::shared_ptr<RoomClient> requireClient() {
    auto client = mainControl().client;
    if (!client) throw std::logic_error("no room-service client yet");
    return client;
}

const Room* currentRoom() {
    auto& client = mainControl().client;
    return client ? client->currentRoom() : nullptr;
}

// With actor ids 4, 7 and 9 in the list, 7 gives 1. The result can lie beyond the last card, so
// getPlayerActiveOrNot compares it with cardCount.
std::optional<std::int32_t> playerPosition(std::int32_t actorId) {
    const Room* room = currentRoom();
    if (!room) return std::nullopt;
    for (std::size_t i = 0; i < room->players.size(); ++i)
        if (room->players[i].actorId == actorId) return static_cast<std::int32_t>(i);
    return std::nullopt;
}

PropertyMap questionState(bool isAnswering, const std::string& question, const std::string& key) {
    return PropertyMap{{protocol::payload::IsAnswering, isAnswering},
                       {protocol::payload::NowQuestion, question},
                       {protocol::payload::NowQuestionIndexInseve, key}};
}

}  // namespace qa::play
