// When the holder fills which list, and that the lists refer to the compiled-in rows.

#include "questions/QuestionBank.h"

#include "platform/core/Scene.h"
#include "questions/Rows.h"

#include <gtest/gtest.h>

#include <thread>

namespace qa {
namespace {

// Builds a scene by hand around one QuestionBank and watches when its four lists are filled, what
// their entries point at and how long _instance leads to the holder. After create the personal
// list is there; the first runFrame adds the other three, so tests that read all four run a frame
// first. The fixture owns scheduler, clock and scene, so each test begins with a new set.
class QuestionBankTest : public testing::Test {
protected:
    QuestionBank& create() {
        auto& object = scene.createChild(scene.root(), "QuestionBank");
        auto holder = std::make_unique<QuestionBank>(object);
        // Taken before the move, which leaves the unique_ptr empty; the object itself stays where
        // it is, now owned by the scene.
        auto& bank = *holder;
        scene.attach(object, std::move(holder));
        scene.announceCreated();
        return bank;
    }

    // Clock and scheduler stand before the scene because it is built from them and must be
    // destroyed first.
    DeviceClock clock{DeviceClock::Mode::Manual};
    Scheduler scheduler;
    Scene scene{scheduler, clock};
};

TEST_F(QuestionBankTest, PersonalListAtCreationTheOtherThreeOnTheFirstFrame) {
    auto& bank = create();
    EXPECT_EQ(QuestionBank::_instance, &bank);
    ASSERT_TRUE(bank.PersonalQuestions.has_value());
    EXPECT_EQ(bank.PersonalQuestions->size(), 540u);
    EXPECT_FALSE(bank.CoupleQuestions.has_value());
    EXPECT_FALSE(bank.GroupQuestions.has_value());
    EXPECT_FALSE(bank.MarryQuestions.has_value());

    scene.runFrame();
    ASSERT_TRUE(bank.CoupleQuestions && bank.GroupQuestions && bank.MarryQuestions);
    EXPECT_EQ(bank.CoupleQuestions->size(), 54u);
    EXPECT_EQ(bank.GroupQuestions->size(), 36u);
    EXPECT_EQ(bank.MarryQuestions->size(), 34u);

    // Later frames leave the lists as they are: a reader may keep a pointer to one.
    const auto* couple = &*bank.CoupleQuestions;
    // The row storage is remembered as well as the vector: a refill in place would keep the
    // vector's address but could move its rows.
    const auto* firstRow = couple->data();
    scene.runFrame();
    EXPECT_EQ(&*bank.CoupleQuestions, couple);
    EXPECT_EQ(bank.CoupleQuestions->data(), firstRow);
}

TEST_F(QuestionBankTest, ListsReferToTheCompiledRowsInOrderWithoutCopies) {
    auto& bank = create();
    scene.runFrame();
    struct Case {
        const char* name;
        const QuestionBank::Questions& list;
        std::span<const std::string_view> rows;
    };
    for (const auto& c :
         {Case{"personal", bank.PersonalQuestions, personalRows()}, Case{"couple", bank.CoupleQuestions, coupleRows()},
          Case{"group", bank.GroupQuestions, groupRows()}, Case{"marry", bank.MarryQuestions, marryRows()}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.list.has_value());
        ASSERT_EQ(c.list->size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            // Compares addresses, not text, since a copy would have equal text.
            EXPECT_EQ((*c.list)[i].data(), c.rows[i].data()) << "row " << i << " is a copy or out of order";
            EXPECT_EQ((*c.list)[i].size(), c.rows[i].size());
        }
    }
}

TEST_F(QuestionBankTest, EachFillReplacesItsListWithAFreshOne) {
    auto& bank = create();
    scene.runFrame();
    struct Case {
        const char* name;
        void (QuestionBank::*fill)();
        QuestionBank::Questions& list;
    };
    for (const auto& c : {Case{"personal", &QuestionBank::PersonalQuestionInt, bank.PersonalQuestions},
                          Case{"couple", &QuestionBank::CoupleQuestionInt, bank.CoupleQuestions},
                          Case{"group", &QuestionBank::GroupQuestionInt, bank.GroupQuestions},
                          Case{"marry", &QuestionBank::MarryQuestionInt, bank.MarryQuestions}}) {
        SCOPED_TRACE(c.name);
        const auto rows = c.list->size();
        // A stray row tells replacing from appending: the couple list goes from 54 to 55 and must
        // return to 54, where an appending fill would reach 109.
        c.list->push_back("不是题库里的题");
        (bank.*c.fill)();
        ASSERT_TRUE(c.list.has_value());
        EXPECT_EQ(c.list->size(), rows);
        EXPECT_EQ(c.list->back().data(), bankRows(banks[bankIndex(c.name)]).back().data());
    }
}

TEST_F(QuestionBankTest, EachDeviceThreadHasItsOwnHolder) {
    auto& bank = create();
    // Starts as a non-null pointer, so the null seen later can only come from the other thread's
    // read.
    QuestionBank* seenElsewhere = &bank;
    std::thread other([&] { seenElsewhere = QuestionBank::_instance; });
    other.join();
    EXPECT_EQ(seenElsewhere, nullptr);
    EXPECT_EQ(QuestionBank::_instance, &bank);
}

TEST_F(QuestionBankTest, AGoneHolderIsNoLongerReachable) {
    create();
    // The scene object lives on, but its holder is destroyed; _instance must be null by then or it
    // would point at freed memory.
    scene.destroyAll();
    EXPECT_EQ(QuestionBank::_instance, nullptr);
}

}  // namespace
}  // namespace qa
