// What the master tells the shared screens (MainControl, RoomControl): the phase of the
// question cycle and whose answer the screen shows, as room properties, so a screen that
// arrives late or comes back finds the room where it is. The master walks the reveal on the
// screen with the reveal view's 下一个 / 上一个, shown while a screen watches.

#include "app/MainControl.h"
#include "app/ServiceCall.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/roomclient/RoomClient.h"
#include "protocol/RoomProtocol.h"
#include "rooms/RoomControl.h"

#include <algorithm>
#include <chrono>

namespace qa {
namespace {

const Room* masterRoom() {
    const auto& client = MainControl::_instance->client;
    const Room* room = client ? client->currentRoom() : nullptr;
    return room && room->ownPlayerIsMaster() ? room : nullptr;
}

}  // namespace

Task MainControl::tellScreens(PropertyMap state) {
    if (!masterRoom()) co_return;
    auto c = client;
    co_await logged(c->setRoomProperties(std::move(state)));
}

void MainControl::screensAnswering(const std::string& question) {
    tellScreens({{protocol::screen::Phase, std::string(protocol::screen::answering)},
                 {protocol::screen::Question, question},
                 {protocol::screen::RevealActor, 0}});
}

void MainControl::screensReveal() {
    const Room* room = masterRoom();
    if (!room || room->players.empty()) return;
    tellScreens({{protocol::screen::Phase, std::string(protocol::screen::reveal)},
                 {protocol::screen::RevealActor, room->players.front().actorId}});
}

void MainControl::tellScreensTimeLeft() {
    if (!masterRoom() || !RoomIsAnswering || !timeUpAt) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*timeUpAt - Device::current().clock().now());
    tellScreens({{protocol::screen::TimeLeftMs, static_cast<std::int32_t>(std::max<std::int64_t>(0, left.count()))}});
}

void RoomControl::showScreenSteps() {
    const Room* room = masterRoom();
    const bool steps = room && !room->watchers.empty();
    ScreenPrevious->setShown(steps);
    ScreenNext->setShown(steps);
}

void RoomControl::NextOnScreen() { stepOnScreen(+1); }

void RoomControl::PreviousOnScreen() { stepOnScreen(-1); }

// Moves the master's own view to the next (or previous) answer slot that holds a player, and
// the screen with it. From the answer his view shows: the room's property may still be on its
// way back to him after the last step.
void RoomControl::stepOnScreen(int direction) {
    if (!masterRoom()) return;
    const int slots = static_cast<int>(revealSlots.size());
    for (int next = NowShowAnswerIndex + direction; next >= 0 && next < slots; next += direction) {
        if (revealSlots[next].actorId == 0) continue;
        ChangeAnswers(next);
        MainControl::_instance->tellScreens({{protocol::screen::RevealActor, revealSlots[next].actorId}});
        return;
    }
}

Task RoomControl::tellScreensSaved(std::int32_t actorId) {
    auto c = MainControl::_instance->client;
    const Room* room = c ? c->currentRoom() : nullptr;
    if (!room || room->watchers.empty() || actorId == 0) co_return;
    PropertyMap saved{{protocol::payload::actor, actorId}};
    co_await logged(c->sendEvent(protocol::AnswerSavedEvent, std::move(saved), ReceiverGroup::Others));
}

}  // namespace qa
