// Saving a revealed answer of another player (RoomControl): once per answer slot and reveal,
// as the next numbered record of the preferences store.

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "records/Answer.h"
#include "rooms/RoomControl.h"

namespace qa {

void RoomControl::resolveRecordFields() {
    auto& screen = object();
    isSaveOrNot = &screen.require("isSaveOrNot");
    SavedWarning = &screen.require("SavedWarning");
    SaveSuccess = &screen.require("SaveSuccess");
}

namespace {

// Nothing is revealed before the first reveal view opens, nor beyond the six slots.
bool slotSaved(const std::vector<bool>& saved, std::int32_t slot) {
    return slot >= 0 && slot < static_cast<std::int32_t>(saved.size()) && saved[slot];
}

}  // namespace

void RoomControl::ifCanSave() {
    if (slotSaved(isAnswerSave, NowShowAnswerIndex))
        SavedWarning->setShown(true);
    else
        isSaveOrNot->setShown(true);
}

void RoomControl::SaveOthersAnser() {
    auto& prefs = Device::current().prefs();
    auto n = prefs.getInt(answerCountKey);
    qa::Answer answer;
    answer.AnswerName = answerPrefix(n + 1);
    answer.dateTime = dateTimeNow();
    answer.roomName = roomName->text;
    answer.roomSize = roomSize->text;
    answer.roomMasterName = RoomMasterName;
    answer.question = ShowAnswersQuestion->text;
    answer.answersName = WhichName.at(NowShowAnswerIndex)->text;
    answer.answer = ShowAnswer->text;
    SaveAnswer(answer);
    prefs.setInt(answerCountKey, n + 1);
    SaveSuccess->setShown(true);
    if (NowShowAnswerIndex < static_cast<std::int32_t>(isAnswerSave.size())) isAnswerSave[NowShowAnswerIndex] = true;
    if (NowShowAnswerIndex >= 0 && NowShowAnswerIndex < static_cast<std::int32_t>(revealSlots.size()))
        tellScreensSaved(revealSlots[NowShowAnswerIndex].actorId);
}

void RoomControl::SaveAnswer(const qa::Answer& answer) { writeAnswer(Device::current().prefs(), answer); }

}  // namespace qa
