// The reveal on every device (RoomControl): the opening sound and notice, then 1.5 s later
// the reveal view with one name button per player; a player's answer is read from his
// published "Answer" at the moment his name is tapped.

#include "app/MainControl.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/roomclient/RoomClient.h"
#include "play/PlayShared.h"
#include "protocol/RoomProtocol.h"
#include "rooms/RoomControl.h"

#include <algorithm>

namespace qa {
namespace {

// The name whose answer is on screen stands out, so a player tapping through the names can
// tell which one he is reading.
constexpr Color chosenName{255, 226, 216, 255};
constexpr Color otherName{255, 255, 255, 255};

}  // namespace

void RoomControl::Opening() {
    log().info("正在打开");
    open->play();
    OpeningWarning->setShown(true);
    callLater("AnswerShow", 1.5);
}

void RoomControl::AnswerShow() {
    log().info("打开");
    OpeningWarning->setShown(false);
    TimeIsUpWarning->setShown(false);
    AnswerNowCanvas->setShown(false);
    // The answering panel's own questions go with it: a replacement confirmed after the reveal
    // would store the text under whatever question is open by then, and count nothing.
    RecoverWarning->setShown(false);
    HasAnswerWarning->setShown(false);
    openRevealSlots();
    ChangeAnswers(0);
    for (auto* button : WhichNameButton) button->setShown(false);
    MainControl::_instance->ChangeCardName();
    ShowAnswerCanvas->setShown(true);
    isAnswerSave.assign(WhichName.size(), false);
}

void RoomControl::openRevealSlots() {
    const Room* room = play::currentRoom();
    const auto count = room ? std::min(room->players.size(), revealSlots.size()) : 0;
    for (std::size_t i = 0; i < revealSlots.size(); ++i)
        revealSlots[i] = i < count ? RevealSlot{room->players[i].actorId,
                                                MainControl::_instance->getAnswerByIndex(static_cast<std::int32_t>(i))}
                                   : RevealSlot{};
}

// The slot's player's latest published answer while he is in the room; once he has left, the
// answer he had published when last read.
void RoomControl::ChangeAnswers(std::int32_t peopleIndex) {
    if (peopleIndex < 0 || peopleIndex >= static_cast<std::int32_t>(revealSlots.size())) return;
    auto& slot = revealSlots[peopleIndex];
    if (slot.actorId == 0) return;
    if (auto position = play::playerPosition(slot.actorId))
        slot.answer = MainControl::_instance->getAnswerByIndex(*position);
    ShowAnswer->text = slot.answer;
    NowShowAnswerIndex = peopleIndex;
    for (std::size_t i = 0; i < WhichNameBack.size(); ++i)
        WhichNameBack[i]->color = static_cast<std::int32_t>(i) == peopleIndex ? chosenName : otherName;
}

std::string MainControl::getAnswerByIndex(std::int32_t index) const {
    const Room* room = play::currentRoom();
    if (!room || index < 0 || index >= static_cast<std::int32_t>(room->players.size())) return {};
    const auto& properties = room->players[index].properties;
    // Every question starts with the answer cleared and an empty one is refused: nothing
    // published means this player has not answered this question.
    auto answer = properties.getString(protocol::player::Answer);
    return properties.getString(protocol::player::name) + " : " + (answer.empty() ? "（未作答）" : answer);
}

}  // namespace qa
