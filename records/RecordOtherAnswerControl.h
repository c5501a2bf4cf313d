#pragma once
// The saved-answers screen: the answers of other players that this device kept from room
// reveals, five to a page, one shown in detail, one deleted after confirmation. The screen
// keeps no state between showings: each enabling reloads every record from the preferences
// store (Answer.h) and starts on page 1. A deletion rewrites the remaining records under
// numbers 1..count in the same frame, so the store's frame commit makes it all or nothing.
// The behaviour sits on the screen's own panel; the scene owns the rows and labels, this
// class keeps plain pointers to them resolved once at creation. Main thread.

#include "platform/core/Behaviour.h"
#include "records/Answer.h"

#include <array>
#include <string>
#include <vector>

namespace qa {

struct Label;

class RecordOtherAnswerControl : public Behaviour {
public:
    explicit RecordOtherAnswerControl(SceneObject& owner);
    ~RecordOtherAnswerControl() override;

    void onCreated() override;
    void onEnabled() override;

    qa::Answer LoadByAnswer(const std::string& answername);
    void ShowNowPage(int page);
    void AddPage();
    void negiPage();
    void ShowItemMessiage(int itemIndex, int AnswerIndex);
    void getAnswerShowRight(int i);
    void DeleteOrNot(int i);
    void DeleteConfirm();
    void SaveAnswer(const qa::Answer& answer);

    std::vector<qa::Answer> answerList;
    std::array<SceneObject*, 5> ItemList{};
    std::array<SceneObject*, 2> arrow{};  // 0 back, 1 forward
    SceneObject* DeteleWarning = nullptr;
    int nowPage = 1;
    Label* pageText = nullptr;
    Label* Question = nullptr;
    Label* Answer = nullptr;
    int nowDeteling = 0;

    static inline thread_local RecordOtherAnswerControl* _instance = nullptr;

private:
    struct RowLabels {
        Label* dateTime;
        Label* roomName;
        Label* answer;
    };
    // The entry a page row shows, or -1 when the row lies beyond the list.
    int entryOfRow(int i) const;

    std::array<RowLabels, 5> rowLabels_{};
};

}  // namespace qa
