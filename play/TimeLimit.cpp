// The master's time limit: the time-up step 20 s after a question was sent and the forced
// reveal 20 s after that. Both are delayed calls by name, never cancelled; each takes the
// question it was scheduled for from its queue and acts only while that question is the one
// open, so a step left over from an earlier question cannot cut a later one short.

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/roomclient/RoomClient.h"
#include "play/PlayShared.h"
#include "rooms/RoomControl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace qa {

namespace {

// Takes the question the due step was scheduled for and runs a readiness check when it is
// still the open one; the question when it stays open after the check, nothing otherwise.
std::optional<RoomControl::SentQuestion> stillOpenAfterCheck(RoomControl& room,
                                                             std::deque<RoomControl::SentQuestion>& queue) {
    if (queue.empty()) return std::nullopt;
    auto question = std::move(queue.front());
    queue.pop_front();
    auto& main = *MainControl::_instance;
    const Room* current = play::currentRoom();
    bool open =
        main.RoomIsAnswering && question.serial == room.questionsSent && current && current->name == question.room;
    if (!open) return std::nullopt;
    main.isAllReady();
    if (!main.RoomIsAnswering) return std::nullopt;
    return question;
}

}  // namespace

void RoomControl::timeUpIn(DeviceTime after) {
    const Room* room = play::currentRoom();
    timesUpFor.push_back({questionsSent, room ? room->name : std::string()});
    callLater("nowShowTimesUp", std::max(0.0, std::chrono::duration<double>(after).count()));
}

// The warning is every late player's own (SaveNowEvent reaches them all, the master too): a
// line and a sound, with no notice over anybody's controls.
void RoomControl::nowShowTimesUp() {
    auto question = stillOpenAfterCheck(*this, timesUpFor);
    if (!question) return;
    showNowFor.push_back(std::move(*question));
    callLater("showNow", 20);
    MainControl::_instance->SaveNowAnswer();
}

void RoomControl::showNow() {
    if (!stillOpenAfterCheck(*this, showNowFor)) return;
    auto& main = *MainControl::_instance;
    main.FocusOpen = true;
    main.isAllReady();
}

// Counts down to the time-up step, then says the time is up until the reveal.
void MainControl::showCountdown() {
    auto& line = *RoomControl::_instance->Countdown;
    if (!RoomIsAnswering || !timeUpAt) {
        line.setShown(false);
        return;
    }
    const double left = std::chrono::duration<double>(*timeUpAt - Device::current().clock().now()).count();
    line.requireLabel().text = left > 0 ? std::to_string(static_cast<int>(std::ceil(left))) + " 秒" : "时间到";
    line.setShown(true);
}

}  // namespace qa
