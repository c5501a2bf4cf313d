// Answering the open question (RoomControl): the player's own answers to personal questions
// are kept in the preferences store under the question key, the same record solo answering
// keeps, and the first one stored for a key counts once towards "CollectionNumber".

#include "app/MainControl.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "rooms/RoomControl.h"

namespace qa {

namespace {
Prefs& prefs() { return Device::current().prefs(); }
const std::string& openQuestionKey() { return MainControl::_instance->NowQuestionIndexInseve; }
}  // namespace

void RoomControl::StartAnswer() {
    AnsweringInput->text.clear();
    if (prefs().has(openQuestionKey())) HasAnswerWarning->setShown(true);
}

void RoomControl::UsedAnswer() { AnsweringInput->text = prefs().getString(openQuestionKey()); }

void RoomControl::FinishAnswer() {
    // From the reveal's notice to the reveal view the panel is still open, but no question is:
    // a "ready" published then would count for the next question before it is asked.
    if (!MainControl::_instance->RoomIsAnswering) return;
    // As when answering alone: an empty answer is no answer.
    if (AnsweringInput->text.empty()) {
        MainControl::_instance->WarningShow("回答不能为空");
        return;
    }
    isReady = true;
    MainControl::_instance->ReadyorNot(true, AnsweringInput->text);
    EdittorAnswerButton->setShown(true);
    StartAnswerButton->setShown(false);
    const std::string key = openQuestionKey();
    if (!prefs().has(key)) {
        if (key.starts_with("Pers")) {
            RecoverAnswer();
            MainControl::_instance->countCollectedAnswer();
        }
        log().info("{}", key.substr(0, 4));
        return;
    }
    if (AnsweringInput->text != prefs().getString(key)) RecoverWarning->setShown(true);
}

void RoomControl::RecoverAnswer() {
    // A replacement confirmed once the reveal has begun has no question left to belong to.
    if (!MainControl::_instance->RoomIsAnswering) return;
    prefs().setString(openQuestionKey(), AnsweringInput->text);
    log().info("recover");
}

void RoomControl::EditorAnswer() {
    MainControl::_instance->ReadyorNot(false, AnsweringInput->text);
    isReady = false;
}

}  // namespace qa
