#pragma once
// The solo answering screen, attached to "AnswerMyselfCanvas". The player draws a random
// personal question, sees his earlier answer to it (if any) in the input, and submits; answers
// live in the preferences store under the question's key, and the first answer stored under a
// key raises "CollectionNumber", so the count is the number of distinct answered questions.
// Room answering (play/) writes the same keys by the same rule.
//
// A submit is refused until a question has been drawn since the screen was opened: the input
// would otherwise be filed under a question the player no longer sees.
//
// Scene fields are plain pointers into the tree, resolved when the screen is created; the list
// is the question holder's own personal list, never a copy. Main thread only.

#include "platform/core/Behaviour.h"
#include "platform/core/Components.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qa {

class AnswerMyself : public Behaviour {
public:
    explicit AnswerMyself(SceneObject& owner);
    ~AnswerMyself() override;

    void AnswerMyselfButtonDown();
    void PersonalQuestionBankIsOn();
    void GetQuestion();
    void Post();

    SceneObject* AnswerMyselfCanvas = nullptr;
    InputField* AnswerInputfield = nullptr;
    Label* QuestionText = nullptr;
    bool isPersonalQuestionOn = false;
    std::string whichQuestionbank = "PersonalQuestion";
    SceneObject* Warning = nullptr;      // child "Text" carries the notice
    std::array<Toggle*, 1> BanksIsOn{};  // the personal bank
    const std::vector<std::string_view>* PersonalQuestions = nullptr;
    std::int32_t nowQuestionIndex = 0;

    // The screen the scene's controls act on (one per device thread).
    static inline thread_local AnswerMyself* _instance = nullptr;

private:
    void notice(std::string_view text);

    Label* warningText_ = nullptr;
    bool drawnSinceOpened_ = false;
};

}  // namespace qa
