#pragma once
// The personal answer record, attached to "MyAnswerRecordCanvas": one row per personal
// question that has a stored answer, in the order of the personal list (not the order the
// answers were given), and a detail panel with the question and its answer. Rows are copies of
// the hidden template `ItemPrefab`, each in a slot "Item (<position>)" under `content` so a
// player (or the driver) can address one; the tree owns them and `items` remembers the slots
// for the next rebuild. The list is rebuilt only by `ToggleChange`, which the screen runs
// itself every time it is shown. Main thread only.

#include "platform/core/Behaviour.h"
#include "platform/core/Components.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qa {

class MyAnswerRecord : public Behaviour {
public:
    explicit MyAnswerRecord(SceneObject& owner);
    ~MyAnswerRecord() override;

    void onCreated() override;
    // Opening the screen counts as a change of view: it builds the list afresh.
    void onEnabled() override;

    void ToggleChange();
    void AloneQuestionInt();
    void MainItemButtonDown(const std::string& whichQuestionBank, std::int32_t index);

    SceneObject* content = nullptr;
    const std::vector<std::string_view>* PersonalQuestions = nullptr;
    SceneObject* ItemPrefab = nullptr;
    static inline thread_local MyAnswerRecord* _instance = nullptr;
    SceneObject* Answer = nullptr;
    Label* AnswerText = nullptr;
    std::vector<SceneObject*> items;
    std::array<Toggle*, 2> AloneOrParty{};  // 0: own answers, 1: the other view

private:
    void destroyRows();
    void addRow(std::size_t position);
};

// One row of the record: which question it shows.
class MyAnswerItem : public Behaviour {
public:
    using Behaviour::Behaviour;

    void ItemButtonDown();

    std::int32_t Index = 0;
    std::string whichQuestionBank;
};

}  // namespace qa
