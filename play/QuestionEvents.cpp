// The custom-event handler of MainControl: every device acts here on the events of the room's
// question cycle, on the master's kick and on the master's close.

#include "app/MainControl.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/roomclient/RoomClient.h"
#include "play/PlayShared.h"
#include "protocol/RoomProtocol.h"
#include "rooms/RoomControl.h"

#include <chrono>

namespace qa {

using namespace protocol;

namespace {

// Kicks and closes count only from the room's current master as the service reports him.
bool sentByMaster(std::int32_t senderId) {
    const Room* room = play::currentRoom();
    return room && room->masterActorId == senderId;
}

void leaveOnMastersWord(MainControl& main, std::int32_t senderId, const char* logLine, SceneObject& notice) {
    if (!sentByMaster(senderId)) return;
    log().info("{}", logLine);
    main.exitRoom();
    notice.setShown(true);
}

bool ownPlayerIsMaster() {
    const Room* room = play::currentRoom();
    return room && room->ownPlayerIsMaster();
}

void takeQuestionState(MainControl& main, const PropertyMap& eventData) {
    main.RoomIsAnswering = eventData.getBool(payload::IsAnswering);
    main.RoomNowQuestion = eventData.getString(payload::NowQuestion);
    main.NowQuestionIndexInseve = eventData.getString(payload::NowQuestionIndexInseve);
    // One clock for the countdown: the master's, as he tells it.
    main.timeUpAt.reset();
    if (main.RoomIsAnswering && eventData.contains(payload::TimeLeftMs))
        main.timeUpAt =
            Device::current().clock().now() + std::chrono::milliseconds(eventData.getInt(payload::TimeLeftMs));
}

void showQuestion(const MainControl& main, RoomControl& room) {
    room.EdittorAnswerButton->setShown(false);
    room.Question->text = main.RoomNowQuestion;
    room.AnswerQuestionText->text = main.RoomNowQuestion;
}

void onAllReady(MainControl& main, RoomControl& room, const PropertyMap& eventData) {
    log().info("准备好了");
    takeQuestionState(main, eventData);
    room.Opening();
    main.isTimeCount = false;
    main.FiveCountNow = false;
    main.ReadyorNot(false, main.SaveAnswer);
    showQuestion(main, room);
    room.isReady = false;
    // Answering ends with the reveal; a player who never finished gets no answer button that
    // would publish into the waiting state (nor one on top of the master's draw button).
    room.StartAnswerButton->setShown(false);
    if (ownPlayerIsMaster()) room.GetQuestionButton->setShown(true);
    room.allInputOrNot(false);
    main.screensReveal();
}

void onBeginAnswer(MainControl& main, RoomControl& room, const PropertyMap& eventData) {
    log().info("开始回答问题");
    takeQuestionState(main, eventData);
    showQuestion(main, room);
    room.ShowAnswersQuestion->text = main.RoomNowQuestion;
    // The last question's reveal closes: its answers under the new question's title, read from
    // properties the players now overwrite, would belong to neither.
    for (auto* panel : {room.ShowAnswerCanvas, room.isSaveOrNot, room.SavedWarning, room.SaveSuccess})
        panel->setShown(false);
    room.StartAnswerButton->setShown(true);
    room.GetQuestionButton->setShown(false);
    room.allInputOrNot(true);
    main.screensAnswering(main.RoomNowQuestion);
    // The last question's answer is not this one's: a player who never answers is revealed as
    // not having answered.
    room.isReady = false;
    room.AnsweringInput->text.clear();
    main.ReadyorNot(false, "");
}

// A player back on his seat after a dropped connection already holds this question, and what
// he typed stays; one whose page was reloaded learns it here, with his finished answer back
// under the edit button.
void onSendTitle(MainControl& main, RoomControl& room, const PropertyMap& eventData) {
    const bool holdsIt = main.RoomIsAnswering && eventData.getBool(payload::IsAnswering) &&
                         main.NowQuestionIndexInseve == eventData.getString(payload::NowQuestionIndexInseve) &&
                         main.RoomNowQuestion == eventData.getString(payload::NowQuestion);
    if (holdsIt) {
        takeQuestionState(main, eventData);
        return;
    }
    takeQuestionState(main, eventData);
    showQuestion(main, room);
    room.AnsweringInput->text.clear();
    // A newcomer's reveal of this question, and what he saves from it, name the question.
    if (main.RoomIsAnswering) room.ShowAnswersQuestion->text = main.RoomNowQuestion;
    room.StartAnswerButton->setShown(main.RoomIsAnswering);
    if (main.RoomIsAnswering) room.GetQuestionButton->setShown(false);
    const Room* current = play::currentRoom();
    const RoomPlayer* own = current ? current->ownPlayer() : nullptr;
    if (main.RoomIsAnswering && own && own->properties.getBool(player::ready)) {
        room.isReady = true;
        room.AnsweringInput->text = main.SaveAnswer;
        room.StartAnswerButton->setShown(false);
        room.EdittorAnswerButton->setShown(true);
    }
}

}  // namespace

void MainControl::StartQuestionCycleAnew() {
    takeQuestionState(*this, play::questionState(false, waitingForFirstQuestion, ""));
    isTimeCount = false;
    FiveCountNow = false;
    FocusOpen = false;
    // A new room's time limit starts off, as its settings show ("TimeLimit" false).
    isTimeLimit = false;
    // Nothing published in the last room may be republished here by the all-ready handler.
    SaveAnswer.clear();
    auto& room = play::roomControl();
    room.ShowAnswersQuestion->text.clear();
    room.isReady = false;
    room.AnsweringInput->text.clear();
    showQuestion(*this, room);
    room.allInputOrNot(false);
    for (auto* panel : {room.GetQuestionCanvasShow, room.AnswerNowCanvas, room.HasAnswerWarning, room.RecoverWarning,
                        room.OpeningWarning, room.TimeIsUpWarning, room.ShowAnswerCanvas, room.isSaveOrNot,
                        room.SavedWarning, room.SaveSuccess, room.StartAnswerButton})
        panel->setShown(false);
}

void MainControl::OnEvent(std::uint8_t eventId, const PropertyMap& eventData, std::int32_t senderId) {
    switch (eventId) {
        case AddNumberEvent:
            ++nowNumber;
            Changenumber(nowNumber);
            break;
        case KickEvent: leaveOnMastersWord(*this, senderId, "你被踢出房间了", *KickWarning); break;
        case CloseRoomEvent: leaveOnMastersWord(*this, senderId, "房间关闭", *CloseRoomWarning); break;
        case AllReadyEvent: onAllReady(*this, play::roomControl(), eventData); break;
        case BeginAnswerEvent: onBeginAnswer(*this, play::roomControl(), eventData); break;
        case SendTitleEvent: onSendTitle(*this, play::roomControl(), eventData); break;
        case SaveNowEvent: play::roomControl().IfNoReadySaveNow(); break;
        default:  // ChangeNumberEvent and unknown codes: nobody acts on them
            break;
    }
}

void RoomControl::IfNoReadySaveNow() {
    if (isReady) return;
    MainControl::_instance->ReadyorNot(false, AnsweringInput->text);
    log().info("时间到");
    warning->play();
}

}  // namespace qa
