// MainControl's membership notifications and the ways out of a room: leaving, the master
// closing the room, kicking, removal by the service and going back after a lost connection.
#include "app/MainControl.h"

#include "app/ServiceCall.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/roomclient/RoomClient.h"
#include "protocol/RoomProtocol.h"
#include "rooms/RoomControl.h"

namespace qa {

namespace {
std::int32_t playerCount(const RoomClient& client) {
    const Room* room = client.currentRoom();
    return room ? static_cast<std::int32_t>(room->players.size()) : 0;
}

PropertyMap filler() { return PropertyMap{{protocol::payload::skillId, protocol::skillIdFiller}}; }
}  // namespace

void MainControl::AddRoomEvent() {
    SetCharacter();
    auto& c = *client;
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(c.onPlayerJoined([this](const RoomPlayer& p) { onPlayerJoined(p); }));
    subscriptions.push_back(c.onPlayerLeft([this](const RoomPlayer& p) { onPlayerLeft(p); }));
    subscriptions.push_back(c.onRemoved([this](int code, const std::string& why) { onRemoved(code, why); }));
    subscriptions.push_back(c.onPlayerPropertiesChanged(
        [this](const RoomPlayer& p, const PropertyMap& changed) { onPlayerPropertiesChanged(p, changed); }));
    subscriptions.push_back(
        c.onRoomPropertiesChanged([this](const PropertyMap& changed) { onRoomPropertiesChanged(changed); }));
    subscriptions.push_back(c.onConnectionLost([this](const std::string& why) { onConnectionLost(why); }));
    subscriptions.push_back(c.onPlayerActivityChanged([this](const RoomPlayer& p) { onPlayerActivityChanged(p); }));
    subscriptions.push_back(c.onMasterChanged([this](const RoomPlayer& p) { onMasterChanged(p); }));
    subscriptions.push_back(c.onWatchersChanged([this] {
        RoomControl::_instance->showWatchingScreens();
        tellScreensTimeLeft();
    }));
    roomSubscriptions_ = std::move(subscriptions);
}

void MainControl::onPlayerJoined(const RoomPlayer& player) {
    if (iscloseroom) return;
    const Room* room = client->currentRoom();
    if (room && room->ownPlayerIsMaster()) SendTitle(player.actorId);
    RoomControl::_instance->ShowCharacterCard(playerCount(*client));
    // The newcomer publishes his properties after the join; the later refreshes pick them up.
    callLater("ChangeCard", 1);
    callLater("ChangeCard", 2);
    callLater("ChangeCard", 3);
    ChangeCard();
    log().info("number{}", playerCount(*client));
}

void MainControl::onPlayerLeft(const RoomPlayer&) {
    if (iscloseroom) return;
    RoomControl::_instance->ShowCharacterCard(playerCount(*client));
    ChangeCard();
    log().info("kick4");
}

void MainControl::onRemoved(int code, const std::string&) {
    log().info("kick5");
    // The host's game has quit with the server inside it: nobody was sent away.
    if (code == protocol::serverStopping) {
        leaveLostSeat("房主已结束游戏");
        return;
    }
    forgetSeat();
    RoomCanvas->setShown(false);
    KickWarning->setShown(true);
}

void MainControl::onPlayerPropertiesChanged(const RoomPlayer&, const PropertyMap& changed) {
    if (iscloseroom) return;
    const Room* room = client->currentRoom();
    if (!room) return;
    // A player's collection count grows while he plays; his card follows it.
    if (changed.contains(protocol::player::Collection)) ChangeCard();
    for (std::size_t i = 0; i < room->players.size(); ++i) {
        const bool ready = room->players[i].properties.getBool(protocol::player::ready);
        RoomControl::_instance->PlayerReady(static_cast<std::int32_t>(i), ready);
        log().info(ready ? "ready" : "Noready");
    }
}

void MainControl::onRoomPropertiesChanged(const PropertyMap&) {
    log().info("{}", iscloseroom);
    if (iscloseroom) return;
    RoomControl::_instance->ShowRoomPropert(getRoomPropert());
    log().info("更改房间属性成功");
}

// The seat is kept: the device tries to come back by itself, without a notice in the way.
void MainControl::onConnectionLost(const std::string&) {
    log().info("房间断线");
    if (iscloseroom) return;
    onSeatDropped();
}

void MainControl::onPlayerActivityChanged(const RoomPlayer& player) {
    if (iscloseroom) return;
    // A player back on his seat may come from a reloaded page that knows nothing of the
    // question: he is told it as a newcomer is.
    const Room* room = client->currentRoom();
    if (player.active && room && room->ownPlayerIsMaster()) SendTitle(player.actorId);
    RoomControl::_instance->getPlayerActiveOrNot(player.actorId, player.active);
    log().info("{}", player.active);
}

// The master left without closing and the service passed the room on: every device moves the
// crown and the controls, and the new master takes over an open question's checks.
void MainControl::onMasterChanged(const RoomPlayer& master) {
    if (iscloseroom) return;
    log().info("房主变更{}", master.actorId);
    RoomControl::_instance->ShowRoomPropert(getRoomPropert());
    ChangeCard();
    const Room* room = client->currentRoom();
    if (!room || !room->ownPlayerIsMaster()) return;
    // The room's time limit, as its settings show, now times this device's questions.
    isTimeLimit = room->properties.getBool(protocol::room::TimeLimit);
    if (RoomIsAnswering) takeOverQuestionCycle();
}

void MainControl::ExitRoom() { RoomControl::_instance->ExitWarningShow(); }

Task MainControl::exitRoom() {
    // The room's notifications end with it: a connection lost later, on the start screen, is
    // no reason to offer going back into a room the player has left.
    roomSubscriptions_.clear();
    forgetSeat();
    RoomControl::_instance->ExitRoomInit();
    RoomCanvas->setShown(false);
    FrushQuestion();
    auto current = client;
    co_await logged(current->leaveRoom());
}

Task MainControl::MasterExitRoom() {
    auto current = client;
    // On a failure nobody leaves; the master may try again.
    if (co_await logged(current->sendEvent(protocol::CloseRoomEvent, filler(), ReceiverGroup::All))) co_return;
    iscloseroom = true;
    callLater("closeOpen", 10);
}

void MainControl::closeOpen() { iscloseroom = false; }

Task MainControl::KickPlayer(std::int32_t whichplayer) {
    log().info("kick0");
    auto current = client;
    const Room* room = current->currentRoom();
    // The player may have left since his card was opened: then there is nobody to kick.
    if (!room || whichplayer < 0 || whichplayer >= static_cast<std::int32_t>(room->players.size())) co_return;
    const RoomPlayer& target = room->players[static_cast<std::size_t>(whichplayer)];
    if (target.actorId == room->masterActorId) {
        RoomControl::_instance->KickRoomMaster();
        log().info("kick1");
        co_return;
    }
    log().info("kick2");
    const std::int32_t actorId = target.actorId;
    log().info("actorid{}", actorId);
    ChangeCard();
    RoomControl::_instance->ShowCharacterCard(playerCount(*current));
    std::vector<std::int32_t> kicked(1, actorId);  // a braced temporary in co_await trips GCC 12
    if (!co_await logged(current->sendEvent(protocol::KickEvent, filler(), std::move(kicked))))
        log().info("发送踢人事件");
    RoomControl::_instance->KickWarning->setShown(false);
    RoomControl::_instance->BigCard->setShown(false);
}

Task MainControl::GobackRoom() {
    auto current = client;
    if (auto failure = co_await attempt(current->reconnectAndRejoin())) {
        WarningShow("回房间失败，正连接服务器，请点击确定");
        DisconnectionWarning->setShown(false);
        logServiceError(*failure);
        co_return;
    }
    RoomCanvas->setShown(true);
    DisconnectionWarning->setShown(false);
}

}  // namespace qa
