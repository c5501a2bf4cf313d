// MainControl's room-property and room-flag operations, used by the room screen's editor.
#include "app/MainControl.h"

#include "app/ServiceCall.h"
#include "platform/core/Log.h"
#include "platform/roomclient/RoomClient.h"
#include "protocol/RoomProtocol.h"

namespace qa {

namespace {
const Room* roomOf(const std::shared_ptr<RoomClient>& client) { return client ? client->currentRoom() : nullptr; }

// A room flag is sent only when it changes, and only from inside a room.
Task setFlag(std::shared_ptr<RoomClient> client, bool Room::*flag, bool wanted,
             CallbackAwaitable<Done> (RoomClient::*set)(bool)) {
    const Room* room = roomOf(client);
    if (!room || room->*flag == wanted) co_return;
    co_await logged((*client.*set)(wanted));
}
}  // namespace

PropertyMap MainControl::getRoomPropert() const {
    const Room* room = roomOf(client);
    return room ? room->properties : PropertyMap{};
}

bool MainControl::getRoomOpened() const {
    const Room* room = roomOf(client);
    return room && room->open;
}

Task MainControl::SetRoomOpenOrNot(bool isOpen) {
    return setFlag(client, &Room::open, isOpen, &RoomClient::setRoomOpen);
}

Task MainControl::SetRoomVisibleOrNot(bool isvisible) {
    return setFlag(client, &Room::visible, isvisible, &RoomClient::setRoomVisible);
}

// The service's limit first: a refusal (a player joined meanwhile) leaves "Size" telling the truth.
Task MainControl::ChangeRoomSize(std::int32_t size) {
    auto current = client;
    if (co_await logged(current->setRoomMaxPlayers(size))) co_return;
    PropertyMap shown;
    shown.set(protocol::room::Size, size);
    co_await logged(current->setRoomProperties(std::move(shown)));
}

Task MainControl::ChangeRoomPropert(PropertyMap newPropert) {
    log().info("尝试更改房间属性");
    auto current = client;
    co_await logged(current->setRoomProperties(std::move(newPropert)));
}

}  // namespace qa
