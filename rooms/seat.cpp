// MainControl's kept seat. While the player is in a room, the device's preferences hold his
// session (user id, the server's session token and the room), so a dropped connection, a
// reload or a reopen within the room's player time-to-live comes back to the same place: same
// card, same published answer. A dropped connection is retried by itself with growing pauses
// while a small line on the room screen says so; once the service no longer holds the place
// (or the time-to-live has passed without a way through) the player is told once and lands on
// the start screen with a fresh connection.

#include "app/MainControl.h"

#include "app/ServiceCall.h"
#include "app/Services.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/roomclient/RoomClient.h"
#include "protocol/RoomProtocol.h"
#include "rooms/RoomControl.h"

#include <algorithm>

namespace qa {

namespace {
constexpr const char* seatUserKey = "SeatUserId";
constexpr const char* seatTokenKey = "SeatToken";
constexpr const char* seatRoomKey = "SeatRoom";
constexpr const char* seatLostNotice = "离开太久，房间里的座位已不再保留";
constexpr std::int32_t longestRetryPause = 8;  // seconds

// The service no longer holds the place: the token ran out with it, or the place is gone.
bool seatIsGone(const RoomServiceError& failure) {
    return failure.code() == protocol::error::SessionExpired || failure.code() == protocol::error::NoPlaceHeld;
}
}  // namespace

void MainControl::keepSeat() {
    if (!client) return;
    const Room* room = client->currentRoom();
    const auto& token = client->sessionToken();
    if (!room || !token) return;
    auto& prefs = Device::current().prefs();
    prefs.setString(seatUserKey, client->userId());
    prefs.setString(seatTokenKey, *token);
    prefs.setString(seatRoomKey, room->name);
}

void MainControl::forgetSeat() {
    auto& prefs = Device::current().prefs();
    if (prefs.getString(seatTokenKey).empty()) return;
    for (const char* key : {seatUserKey, seatTokenKey, seatRoomKey}) prefs.setString(key, "");
}

bool MainControl::hasKeptSeat() const { return !Device::current().prefs().getString(seatTokenKey).empty(); }

// A client for the kept session; the caller resumes it with reconnectAndRejoin.
std::shared_ptr<RoomClient> MainControl::seatClient() {
    auto& prefs = Device::current().prefs();
    randId = prefs.getString(seatUserKey);
    auto settings = clientSettings();
    settings.resumeToken = prefs.getString(seatTokenKey);
    client = Device::current().service<RoomClientFactory>().make(Device::current().io(), std::move(settings));
    return client;
}

// A server out of reach keeps the seat for a later run; a place the service no longer holds is
// told once.
void MainControl::seatNotResumed(const RoomServiceError& failure) {
    logServiceError(failure);
    if (!seatIsGone(failure)) return;
    forgetSeat();
    WarningShow(seatLostNotice);
}

void MainControl::showRoomResumed() {
    StartQuestionCycleAnew();
    RoomControl::_instance->closePanelsOfTheLastRoom();
    seatResumed_ = true;
    RoomCanvas->setShown(true);
    keepSeat();
}

void MainControl::onSeatDropped() {
    RoomControl::_instance->ReconnectingLine->setShown(true);
    seatRetryPause_ = 0;
    seatWaited_ = 0;
    retrySeat();
}

Task MainControl::retrySeat() {
    auto current = client;
    if (!current || !hasKeptSeat()) co_return;  // left the room meanwhile
    auto failure = co_await attempt(current->reconnectAndRejoin());
    if (current != client || !hasKeptSeat()) co_return;
    if (!failure) {
        RoomControl::_instance->ReconnectingLine->setShown(false);
        showRoomRejoined();
        co_return;
    }
    logServiceError(*failure);
    if (!seatIsGone(*failure) && seatWaited_ < protocol::playerTtlSeconds) {
        seatRetryPause_ = std::clamp(seatRetryPause_ * 2, 1, longestRetryPause);
        seatWaited_ += seatRetryPause_;
        callLater("retrySeat", seatRetryPause_);
        co_return;
    }
    leaveLostSeat(seatLostNotice);
}

// The same device comes back to its place: the mirror is the service's snapshot now, so the
// screen is drawn from it again; the local question state has stayed as it was.
void MainControl::showRoomRejoined() {
    auto& screen = *RoomControl::_instance;
    const Room* room = client->currentRoom();
    if (!room) return;
    screen.ShowRoomPropert(getRoomPropert());
    screen.ShowCharacterCard(static_cast<std::int32_t>(room->players.size()));
    ChangeCard();
    for (std::size_t i = 0; i < room->players.size(); ++i) {
        const auto& p = room->players[i];
        screen.PlayerReady(static_cast<std::int32_t>(i), p.properties.getBool(protocol::player::ready));
        screen.getPlayerActiveOrNot(p.actorId, p.active);
    }
    keepSeat();
}

// Out of the room for good without a leave of our own (the place is gone, or the server has
// ended): the start screen, one notice, and a fresh connection to join or host again.
void MainControl::leaveLostSeat(const std::string& notice) {
    forgetSeat();
    roomSubscriptions_.clear();
    RoomControl::_instance->ReconnectingLine->setShown(false);
    RoomControl::_instance->ExitRoomInit();
    RoomCanvas->setShown(false);
    FrushQuestion();
    WarningShow(notice);
    seatRetryPause_ = 0;
    seatWaited_ = 0;
    connectQuietly();
}

// A fresh connection that stays quiet: the notice just shown is the one the player reads, and
// a server that is still going away is tried again after a pause.
Task MainControl::connectQuietly() {
    auto fresh = newClient();
    eventSubscription_ = fresh->onEvent(
        [this](std::uint8_t code, const PropertyMap& data, std::int32_t sender) { OnEvent(code, data, sender); });
    auto failure = co_await attempt(fresh->connect());
    if (fresh != client) co_return;
    if (!failure) {
        isConnection = true;
        co_return;
    }
    logServiceError(*failure);
    if (seatWaited_ >= protocol::playerTtlSeconds) co_return;
    seatRetryPause_ = std::clamp(seatRetryPause_ * 2, 1, longestRetryPause);
    seatWaited_ += seatRetryPause_;
    callLater("connectQuietly", seatRetryPause_);
}

}  // namespace qa
