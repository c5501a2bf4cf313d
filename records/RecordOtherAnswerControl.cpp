/*
 * Pages through the saved answers and keeps list and store in step when one is deleted. onEnabled
 * loads the records into answerList, and paging and the detail view then read only that list. Row
 * actions pass a row number from 0 to 4, which entryOfRow turns into a list index with the help of
 * nowPage. Deleting takes two calls: DeleteOrNot notes the entry and shows the warning, then
 * DeleteConfirm erases it, renumbers the rest and redraws.
 */
#include "records/RecordOtherAnswerControl.h"

#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"

namespace qa {

namespace {
// Must equal the size of ItemList and rowLabels_, declared as 5 in the header; a larger value
// would index past both.
constexpr int rowsPerPage = 5;

Prefs& prefs() { return Device::current().prefs(); }
}  // namespace

RecordOtherAnswerControl::RecordOtherAnswerControl(SceneObject& owner) : Behaviour(owner) {
    for (int r = 0; r < rowsPerPage; ++r) {
        auto& row = owner.require("List/Row" + std::to_string(r));
        ItemList[r] = &row;
        // The order follows the members of RowLabels. All three have the same type, so a swap
        // would compile and put texts in the wrong columns.
        rowLabels_[r] = {&row.require("DateTime").requireLabel(), &row.require("RoomName").requireLabel(),
                         &row.require("Answer").requireLabel()};
    }
    arrow = {&owner.require("BackButton"), &owner.require("ForwardButton")};
    DeteleWarning = &owner.require("DeteleWarning");
    pageText = &owner.require("PageText").requireLabel();
    Question = &owner.require("Detail/Question").requireLabel();
    Answer = &owner.require("Detail/Answer").requireLabel();
}

RecordOtherAnswerControl::~RecordOtherAnswerControl() {
    if (_instance == this) _instance = nullptr;
}

void RecordOtherAnswerControl::onCreated() { _instance = this; }

void RecordOtherAnswerControl::onEnabled() {
    answerList.clear();
    // Record numbers start at 1 and list indexes at 0, so "Answer1" lands in answerList[0].
    for (int k = 1; k <= prefs().getInt(answerCountKey); ++k) answerList.push_back(LoadByAnswer(answerPrefix(k)));
    ShowNowPage(1);
}

qa::Answer RecordOtherAnswerControl::LoadByAnswer(const std::string& answername) {
    return readAnswer(prefs(), answername);
}

void RecordOtherAnswerControl::ShowNowPage(int page) {
    int count = static_cast<int>(answerList.size());
    int first = rowsPerPage * (page - 1);
    nowPage = page;
    pageText->text = std::to_string(page);
    arrow[0]->setShown(page >= 2);
    // With 10 entries page 2 is the last, since 10 > 10 fails. AddPage and negiPage do no range
    // check of their own and rely on the arrows being hidden at the ends.
    arrow[1]->setShown(count > rowsPerPage * page);
    // With 12 entries, page 2 is full because 12 >= 10, while page 3 starts at 10 and shows 2
    // rows. An empty list shows none on page 1.
    int rows = count >= rowsPerPage * page ? rowsPerPage : count - first;
    for (int r = 0; r < rowsPerPage; ++r) {
        ItemList[r]->setShown(r < rows);
        if (r < rows) ShowItemMessiage(r, first + r);
    }
}

void RecordOtherAnswerControl::AddPage() { ShowNowPage(nowPage + 1); }

void RecordOtherAnswerControl::negiPage() { ShowNowPage(nowPage - 1); }

void RecordOtherAnswerControl::ShowItemMessiage(int itemIndex, int AnswerIndex) {
    auto& a = answerList.at(AnswerIndex);
    auto& row = rowLabels_.at(itemIndex);
    row.dateTime->text = a.dateTime;
    row.roomName->text = "房名：" + a.roomName;
    row.answer->text = a.answersName + " 答 ： " + a.question;
}

int RecordOtherAnswerControl::entryOfRow(int i) const {
    int e = rowsPerPage * (nowPage - 1) + i;
    // With 12 entries on page 3, row 1 is entry 11; row 2 would be entry 12, past the end, and
    // gives -1.
    return i >= 0 && i < rowsPerPage && e < static_cast<int>(answerList.size()) ? e : -1;
}

void RecordOtherAnswerControl::getAnswerShowRight(int i) {
    int e = entryOfRow(i);
    if (e < 0) return;
    auto& a = answerList[e];
    Question->text = a.question;
    Answer->text = "房主： " + a.roomMasterName + "\n房间人数： " + a.roomSize + "\n" + a.answer;
}

void RecordOtherAnswerControl::DeleteOrNot(int i) {
    int e = entryOfRow(i);
    if (e < 0) return;
    nowDeteling = e;
    DeteleWarning->setShown(true);
}

void RecordOtherAnswerControl::DeleteConfirm() {
    // An empty list is refused here even for index 0, before the stored count is lowered.
    if (nowDeteling < 0 || nowDeteling >= static_cast<int>(answerList.size())) return;
    answerList.erase(answerList.begin() + nowDeteling);
    prefs().setInt(answerCountKey, prefs().getInt(answerCountKey) - 1);
    for (std::size_t j = 0; j < answerList.size(); ++j) {
        // The new name must be set before saving, as it is the key prefix written to. After
        // deleting the second of three records, the former "Answer3" is saved as "Answer2".
        answerList[j].AnswerName = answerPrefix(static_cast<int>(j) + 1);
        SaveAnswer(answerList[j]);
    }
    int count = static_cast<int>(answerList.size());
    // Deleting the sixth entry from page 2 leaves 5, and 5 <= 5 steps back to page 1. Page 1 is
    // kept even when nothing remains.
    bool pageEmptied = nowPage > 1 && count <= rowsPerPage * (nowPage - 1);
    ShowNowPage(pageEmptied ? nowPage - 1 : nowPage);
}

void RecordOtherAnswerControl::SaveAnswer(const qa::Answer& answer) { writeAnswer(prefs(), answer); }

}  // namespace qa
