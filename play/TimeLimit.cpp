// The master's time limit: the time-up step 20 s after a question was sent and the forced
// reveal 20 s after that. Both are delayed calls by name, never cancelled; each takes the
// question it was scheduled for from its queue and acts only while that question is the one
// open, so a step left over from an earlier question cannot cut a later one short.

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"
#include "platform/roomclient/RoomClient.h"
#include "play/PlayShared.h"
#include "rooms/RoomControl.h"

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
    bool open = main.RoomIsAnswering && question.serial == room.questionsSent && current &&
                current->name == question.room;
    if (!open) return std::nullopt;
    main.isAllReady();
    if (!main.RoomIsAnswering) return std::nullopt;
    return question;
}

}  // namespace

void RoomControl::nowShowTimesUp() {
    auto question = stillOpenAfterCheck(*this, timesUpFor);
    if (!question) return;
    TimeIsUpWarning->setShown(true);
    warning->play();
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

}  // namespace qa
