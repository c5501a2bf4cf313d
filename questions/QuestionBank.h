#pragma once
// The holder of the question lists, one per row of the bank table (Banks.h): one holder per
// device (thread), reached through `_instance`. The lists are views of the constant rows in
// Rows.h; filling one stores references, never copies. The personal list is filled when the
// holder is created, so other objects may read it from their own creation on; every other list
// is filled on the holder's first frame and until then holds no list at all (not an empty one). Once filled, nothing
// changes a list for the rest of the run, so a reader may keep a pointer to it. Main thread.

#include "platform/core/Behaviour.h"
#include "questions/Banks.h"

#include <array>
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

    // Replaces the list of a bank with a fresh list of its rows, in order.
    void fillList(const Bank& bank);
    void PersonalQuestionInt() { fillList(personalBank); }
    void CoupleQuestionInt() { fillList(coupleBank); }
    void GroupQuestionInt() { fillList(partyBank); }
    void MarryQuestionInt() { fillList(marryBank); }

    // The list of a bank; no list before it is filled.
    const Questions& listOf(const Bank& bank) const { return lists[indexOf(bank)]; }

    std::array<Questions, bankCount> lists;  // by row of the bank table
    Questions& PersonalQuestions = lists[indexOf(personalBank)];
    Questions& CoupleQuestions = lists[indexOf(coupleBank)];
    Questions& GroupQuestions = lists[indexOf(partyBank)];
    Questions& MarryQuestions = lists[indexOf(marryBank)];
    static inline thread_local QuestionBank* _instance = nullptr;

private:
    static constexpr std::size_t indexOf(const Bank& bank) { return static_cast<std::size_t>(&bank - banks.data()); }
};

}  // namespace qa
