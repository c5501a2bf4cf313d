#pragma once
// The holder of the four question lists: one per device (thread), reached through `_instance`.
// The lists are views of the constant rows in Rows.h; filling one stores references, never
// copies. The personal list is filled when the holder is created, so other objects may read it
// from their own creation on; the couple, group and marriage lists are filled on the holder's
// first frame and until then hold no list at all (not an empty one). Once filled, nothing
// changes a list for the rest of the run, so a reader may keep a pointer to it. Main thread.

#include "platform/core/Behaviour.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qa {

class QuestionBank : public Behaviour {
public:
    using Questions = std::optional<std::vector<std::string_view>>;

    explicit QuestionBank(SceneObject& owner) : Behaviour(owner) {}
    ~QuestionBank() override;

    void onCreated() override;
    void onFirstFrame() override;

    // Each replaces its field with a fresh list of that bank's rows, in order.
    void PersonalQuestionInt();
    void CoupleQuestionInt();
    void GroupQuestionInt();
    void MarryQuestionInt();

    Questions PersonalQuestions;
    Questions CoupleQuestions;
    Questions GroupQuestions;
    Questions MarryQuestions;
    static inline thread_local QuestionBank* _instance = nullptr;
};

}  // namespace qa
