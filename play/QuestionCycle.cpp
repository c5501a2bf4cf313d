// The question cycle's senders and the master's readiness checks (MainControl).

#include "app/MainControl.h"
#include "app/ServiceCall.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/roomclient/RoomClient.h"
#include "play/PlayShared.h"
#include "protocol/RoomProtocol.h"
#include "rooms/RoomControl.h"

#include <algorithm>
#include <chrono>

namespace qa {

using namespace protocol;

namespace {

PropertyMap currentQuestionState(const MainControl& main) {
    auto state = play::questionState(main.RoomIsAnswering, main.RoomNowQuestion, main.NowQuestionIndexInseve);
    // The time goes out as a remainder, not as a point on this device's clock: a deadline 12.5 s
    // ahead is sent as 12500, one already passed as 0. Without a time limit the key is absent.
    if (main.RoomIsAnswering && main.timeUpAt) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*main.timeUpAt - Device::current().clock().now());
        state.set(payload::TimeLeftMs, static_cast<std::int32_t>(std::max<std::int64_t>(0, left.count())));
    }
    return state;
}

PropertyMap fillerPayload() { return PropertyMap{{payload::skillId, skillIdFiller}}; }

}  // namespace

// Takes the answer by value, so it does not depend on the caller's string while the send is
// pending. EditorAnswer passes false with the text, which withdraws the readiness but keeps the
// answer published.
Task MainControl::ReadyorNot(bool readyorNot, std::string Answer) {
    SaveAnswer = Answer;
    auto c = play::requireClient();
    PropertyMap changes{{player::ready, readyorNot}, {player::Answer, Answer}};
    co_await logged(c->setPlayerProperties(std::move(changes)));
}

// The fields are set first because the payload is built from them, not from the argument. The time
// left comes from timeUpAt, which TellQuestiontoOther therefore sets before calling this.
Task MainControl::ChangeRoomQuestionCustomproperties(PropertyMap newproperties) {
    RoomIsAnswering = newproperties.getBool(payload::IsAnswering);
    RoomNowQuestion = newproperties.getString(payload::NowQuestion);
    NowQuestionIndexInseve = newproperties.getString(payload::NowQuestionIndexInseve);
    log().info("发送更改事件");
    auto c = play::requireClient();
    co_await logged(c->sendEvent(BeginAnswerEvent, currentQuestionState(*this), ReceiverGroup::All));
}

// Builds the state at the moment of the call, so this one player gets the time still left, not the
// full limit.
Task MainControl::SendTitle(std::int32_t Actorid) {
    auto c = play::requireClient();
    std::vector<std::int32_t> target{Actorid};
    co_await logged(c->sendEvent(SendTitleEvent, currentQuestionState(*this), std::move(target)));
}

Task MainControl::SaveNowAnswer() {
    auto c = play::requireClient();
    co_await logged(c->sendEvent(SaveNowEvent, fillerPayload(), ReceiverGroup::All));
}

Task MainControl::Addnumber() {
    auto c = play::requireClient();
    co_await logged(c->sendEvent(AddNumberEvent, fillerPayload(), ReceiverGroup::MasterClient));
}

// The number travels as text under skillId, the key that holds a filler in the events without
// data.
Task MainControl::Changenumber(std::int32_t number) {
    auto c = play::requireClient();
    PropertyMap counter{{payload::skillId, std::to_string(number)}};
    co_await logged(c->sendEvent(ChangeNumberEvent, std::move(counter), ReceiverGroup::All));
}

// Only the master of the room the player is in decides a reveal: a check left running after
// the master left his room must not reveal the question of a room he joined since.
Task MainControl::isAllReady() {
    // Having no client ends the check quietly here, where requireClient would raise an error.
    auto c = client;
    const Room* room = c ? c->currentRoom() : nullptr;
    if (!room || !room->ownPlayerIsMaster()) co_return;
    // Players who are away are skipped: with two active players ready and a third away, the reveal
    // goes ahead.
    bool all = true;
    for (const auto& p : room->players)
        if (p.active) all = all && p.properties.getBool(player::ready);
    if (all || FocusOpen) {
        // All local state is reset before the send is awaited; with isTimeCount false, onFrame
        // starts no further check while the send is pending.
        isTimeCount = false;
        FiveCountNow = false;
        log().info("全准备好了");
        RoomIsAnswering = false;
        RoomNowQuestion = waitingForNextQuestion;
        NowQuestionIndexInseve.clear();
        co_await logged(
            c->sendEvent(AllReadyEvent, play::questionState(false, waitingForNextQuestion, ""), ReceiverGroup::All));
    }
    // A forced reveal holds for one check; left set, it would reveal the next question before the
    // players are ready.
    FocusOpen = false;
}

// Starting sets both flags, so the first check comes with the next frame. Stopping must clear
// isTimeCount, since a FiveCount still due would raise the other flag again.
void MainControl::StartCountOrEnd(bool isStart) {
    isTimeCount = isStart;
    FiveCountNow = isStart;
}

void MainControl::FiveCount() { FiveCountNow = true; }

// The master who sent the question has left: nobody else would ever reveal it.
void MainControl::takeOverQuestionCycle() {
    isTimeCount = true;
    FiveCountNow = true;
    // Passes the remainder of the running limit, which is zero or negative if the deadline has
    // already gone by.
    if (timeUpAt) RoomControl::_instance->timeUpIn(*timeUpAt - Device::current().clock().now());
}

// The countdown is refreshed before the early return, so it also runs while no check is due. Each
// check lowers FiveCountNow and schedules FiveCount to raise it again, which spaces the checks out
// instead of running one per frame.
void MainControl::onFrame() {
    if (RoomControl::_instance) showCountdown();
    if (!isTimeCount || !FiveCountNow) return;
    isAllReady();
    FiveCountNow = false;
    callLater("FiveCount", 5);
}

}  // namespace qa
