#include "questions/QuestionBank.h"

#include "questions/Rows.h"

namespace qa {

QuestionBank::~QuestionBank() {
    // A holder that is gone must not stay reachable; a later scene's holder sets it again.
    if (_instance == this) _instance = nullptr;
}

void QuestionBank::onCreated() {
    _instance = this;
    PersonalQuestionInt();
}

void QuestionBank::onFirstFrame() {
    for (const auto& bank : banks)
        if (&bank != &personalBank) fillList(bank);
}

void QuestionBank::fillList(const Bank& bank) {
    auto rows = bankRows(bank);
    lists[indexOf(bank)].emplace(rows.begin(), rows.end());
}

}  // namespace qa
