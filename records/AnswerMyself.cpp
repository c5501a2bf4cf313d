/*
 * Runs the solo answering screen from opening through drawing to posting. A draw records the bank
 * prefix and position, shows the question and loads its earlier answer; Post builds the key again
 * from that recorded pair. The flag drawnSinceOpened_ ties the steps together: opening clears it,
 * a draw sets it, and Post refuses to store without it.
 */
#include "records/AnswerMyself.h"

#include "app/MainControl.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "questions/QuestionBank.h"
#include "questions/Rows.h"

namespace qa {

AnswerMyself::AnswerMyself(SceneObject& owner) : Behaviour(owner) {
    AnswerMyselfCanvas = &owner;
    AnswerInputfield = &owner.require("AnswerInputfield").requireInput();
    QuestionText = &owner.require("QuestionText").requireLabel();
    Warning = &owner.require("Warning");
    warningText_ = &Warning->require("Text").requireLabel();
    BanksIsOn[0] = &owner.require("PersonalBankToggle").requireToggle();
    _instance = this;
}

AnswerMyself::~AnswerMyself() {
    // Another screen may have registered itself since; its pointer must survive this one's end.
    if (_instance == this) _instance = nullptr;
}

void AnswerMyself::notice(std::string_view text) {
    Warning->setShown(true);
    warningText_->text = text;
}

void AnswerMyself::AnswerMyselfButtonDown() {
    AnswerMyselfCanvas->setShown(true);
    AnswerInputfield->text.clear();
    QuestionText->text.clear();
    BanksIsOn[0]->set(true);
    isPersonalQuestionOn = true;
    // The previous prefix and index stay in their fields, so this flag is what keeps Post from
    // using them.
    drawnSinceOpened_ = false;
}

void AnswerMyself::PersonalQuestionBankIsOn() { isPersonalQuestionOn = BanksIsOn[0]->isOn(); }

void AnswerMyself::GetQuestion() {
    if (!isPersonalQuestionOn) {
        notice("请勾选题库");
        return;
    }
    // Looked up on the first draw and kept afterwards. The question holder must already exist with
    // its personal list filled, since the optional is dereferenced unchecked.
    if (!PersonalQuestions || PersonalQuestions->empty())
        PersonalQuestions = &*QuestionBank::_instance->PersonalQuestions;
    nowQuestionIndex = Device::current().random().below(static_cast<int>(PersonalQuestions->size()));
    QuestionText->text = (*PersonalQuestions)[static_cast<std::size_t>(nowQuestionIndex)];
    whichQuestionbank = personalKeyPrefix;
    auto key = questionKey(whichQuestionbank, static_cast<std::size_t>(nowQuestionIndex));
    // A question with no stored answer yields an empty text, which also clears whatever was typed
    // for the previous question.
    AnswerInputfield->text = Device::current().prefs().getString(key);
    drawnSinceOpened_ = true;
}

void AnswerMyself::Post() {
    if (AnswerInputfield->text.empty()) {
        notice("回答不能为空");
        return;
    }
    if (!drawnSinceOpened_) {
        notice("请先抽取题目");
        return;
    }
    auto& prefs = Device::current().prefs();
    auto key = questionKey(whichQuestionbank, static_cast<std::size_t>(nowQuestionIndex));
    // Has to precede the write, after which the key exists and a first answer could not be told
    // from a changed one. Posting twice for the same question counts once.
    if (!prefs.has(key)) MainControl::_instance->countCollectedAnswer();
    prefs.setString(key, AnswerInputfield->text);
    notice("提交成功");
}

}  // namespace qa
