#include "questions/QuestionBank.h"

#include "questions/Rows.h"

namespace qa {

namespace {
void fill(QuestionBank::Questions& list, std::span<const std::string_view> rows) {
    list.emplace(rows.begin(), rows.end());
}
}  // namespace

QuestionBank::~QuestionBank() {
    // A holder that is gone must not stay reachable; a later scene's holder sets it again.
    if (_instance == this) _instance = nullptr;
}

void QuestionBank::onCreated() {
    _instance = this;
    PersonalQuestionInt();
}

void QuestionBank::onFirstFrame() {
    CoupleQuestionInt();
    GroupQuestionInt();
    MarryQuestionInt();
}

void QuestionBank::PersonalQuestionInt() { fill(PersonalQuestions, personalRows()); }
void QuestionBank::CoupleQuestionInt() { fill(CoupleQuestions, coupleRows()); }
void QuestionBank::GroupQuestionInt() { fill(GroupQuestions, groupRows()); }
void QuestionBank::MarryQuestionInt() { fill(MarryQuestions, marryRows()); }

}  // namespace qa
