// The personal answer record: rows in the order of the personal list, the detail text, and the
// view toggles that clear and rebuild the list.

#include "SoloHarness.h"

#include "platform/core/SceneObject.h"
#include "questions/Rows.h"

namespace qa::testing {
namespace {

class PersonalRecord : public SoloHarness {
protected:
    void answer(std::size_t position, const std::string& text) {
        prefs().setString(questionKey(personalKeyPrefix, position), text);
    }
    void open() {
        d().tap("StartCanvas/RecordButton");
        d().frames(1);
    }
    // The rows on screen: their slot names and their labels.
    using Rows = std::vector<std::pair<std::string, std::string>>;
    Rows rows() {
        d().frames(1);  // rows destroyed by a rebuild go at the end of a frame
        Rows seen;
        for (auto& slot : device().scene().require("MyAnswerRecordCanvas/content").children()) {
            EXPECT_TRUE(slot->shown()) << slot->name();
            auto text = d().label("MyAnswerRecordCanvas/content/" + slot->name() + "/ItemPrefab/Text");
            seen.emplace_back(slot->name(), text);
        }
        return seen;
    }
    static std::string row(std::size_t i) { return std::string(personalRows()[i]); }
};

TEST_F(PersonalRecord, ListsAnsweredQuestionsInListOrderAndShowsTheTappedOne) {
    play([&] {
        answer(9, "九");
        answer(2, "二");
        answer(5, "五");
        open();
        EXPECT_EQ(rows(), (Rows{{"Item (2)", row(2)}, {"Item (5)", row(5)}, {"Item (9)", row(9)}}));
        EXPECT_FALSE(d().shown("MyAnswerRecordCanvas/Answer"));

        d().tap("MyAnswerRecordCanvas/content/Item (5)/ItemPrefab");
        EXPECT_TRUE(d().shown("MyAnswerRecordCanvas/Answer"));
        EXPECT_EQ(d().label("MyAnswerRecordCanvas/Answer/AnswerText"), row(5) + "\n\n五");
        EXPECT_EQ(device().capturedLog().count("PersonalQuestion5"), 2u);

        d().tap("MyAnswerRecordCanvas/Answer/CloseButton");
        d().tap("MyAnswerRecordCanvas/content/Item (9)/ItemPrefab");
        EXPECT_EQ(d().label("MyAnswerRecordCanvas/Answer/AnswerText"), row(9) + "\n\n九");
    });
}

TEST_F(PersonalRecord, TheOtherViewClearsTheRowsAndOpeningRebuildsThem) {
    play([&] {
        answer(0, "零");
        answer(539, "最后一题");
        open();
        EXPECT_EQ(rows().size(), 2u);

        d().tap("MyAnswerRecordCanvas/PartyToggle");
        EXPECT_FALSE(d().toggleOn("MyAnswerRecordCanvas/AloneToggle"));
        EXPECT_TRUE(rows().empty());

        d().tap("MyAnswerRecordCanvas/AloneToggle");
        EXPECT_EQ(rows(), (Rows{{"Item (0)", row(0)}, {"Item (539)", row(539)}}));

        // An answer given while the screen is closed appears when it opens again, once.
        d().tap("MyAnswerRecordCanvas/CloseButton");
        answer(17, "十七");
        open();
        EXPECT_EQ(rows(), (Rows{{"Item (0)", row(0)}, {"Item (17)", row(17)}, {"Item (539)", row(539)}}));
    });
}

TEST_F(PersonalRecord, NoAnswersNoRows) {
    play([&] {
        open();
        EXPECT_TRUE(rows().empty());
    });
}

}  // namespace
}  // namespace qa::testing
