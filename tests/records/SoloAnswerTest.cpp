// Solo answering: the count rules of "CollectionNumber", the refused submits, the bank toggle
// and a question first answered in a room.

#include "SoloHarness.h"

#include "questions/Rows.h"

#include <algorithm>

namespace qa::testing {
namespace {

constexpr const char* screen = "AnswerMyselfCanvas";

class SoloAnswer : public SoloHarness {
public:  // the table of cases below drives the screen through these
    void open() { d().tap("StartCanvas/SoloButton"); }
    void close() { d().tap("AnswerMyselfCanvas/CloseButton"); }
    // Draws and returns the position of the question on screen.
    std::size_t draw() {
        d().tap("AnswerMyselfCanvas/GetQuestionButton");
        auto text = d().label("AnswerMyselfCanvas/QuestionText");
        auto rows = personalRows();
        auto at = std::find(rows.begin(), rows.end(), text);
        EXPECT_NE(at, rows.end()) << "the screen shows no personal question: \"" << text << "\"";
        return static_cast<std::size_t>(at - rows.begin());
    }
    void post(const std::string& text) {
        d().type("AnswerMyselfCanvas/AnswerInputfield", text);
        d().tap("AnswerMyselfCanvas/PostButton");
    }
    // The notice on screen, which the player then closes.
    std::string notice() {
        if (!d().shown("AnswerMyselfCanvas/Warning")) return "<no notice>";
        auto text = d().label("AnswerMyselfCanvas/Warning/Text");
        d().tap("AnswerMyselfCanvas/Warning/CloseButton");
        return text;
    }
    std::string input() { return d().label("AnswerMyselfCanvas/AnswerInputfield"); }
    std::int32_t count() { return prefs().getInt("CollectionNumber"); }
    std::string stored(std::size_t position) { return prefs().getString(questionKey(personalKeyPrefix, position)); }
};

TEST_F(SoloAnswer, FirstAnswerToAQuestionCountsAndOverwritingDoesNot) {
    play([&] {
        ASSERT_FALSE(prefs().has("CollectionNumber"));
        open();
        EXPECT_TRUE(d().shown(screen));
        device().random().reseed(3);
        auto first = draw();
        EXPECT_EQ(input(), "");
        post("想做一只猫");
        EXPECT_EQ(notice(), "提交成功");
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(stored(first), "想做一只猫");
        EXPECT_EQ(d().label("StartCanvas/CollectionShow"), "收集度: 1/" + std::to_string(personalRows().size()))
            << "the start screen shows the new count without being tapped";

        post("想做一只鸟");
        EXPECT_EQ(notice(), "提交成功");
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(stored(first), "想做一只鸟");

        // Reopened, the screen starts empty; the same question drawn again shows the stored answer,
        // and submitting it again still does not count.
        close();
        open();
        EXPECT_EQ(d().label("AnswerMyselfCanvas/QuestionText"), "");
        EXPECT_EQ(input(), "");
        device().random().reseed(3);
        ASSERT_EQ(draw(), first);
        EXPECT_EQ(input(), "想做一只鸟");
        d().tap("AnswerMyselfCanvas/PostButton");
        EXPECT_EQ(notice(), "提交成功");
        EXPECT_EQ(count(), 1);

        // Another question: a new answer, counted; a text of blanks is an answer like any other.
        std::size_t second = first;
        for (int tries = 0; tries < 50 && second == first; ++tries) second = draw();
        ASSERT_NE(second, first);
        post("   ");
        EXPECT_EQ(notice(), "提交成功");
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(stored(second), "   ");
        EXPECT_EQ(stored(first), "想做一只鸟");
    });
}

TEST_F(SoloAnswer, RefusedSubmitsStoreNothingAndCountNothing) {
    play([&] {
        struct Case {
            int line;
            const char* reason;
            std::function<void(SoloAnswer&)> before;  // leaves the screen open, ready to submit
            const char* text;
            const char* notice;
        } cases[] = {
            {__LINE__, "empty answer",
             [](SoloAnswer& t) {
                 t.open();
                 t.draw();
             },
             "", "回答不能为空"},
            {__LINE__, "nothing drawn since the screen opened", [](SoloAnswer& t) { t.open(); }, "答案",
             "请先抽取题目"},
            {__LINE__, "reopened after a draw: the question is no longer on screen",
             [](SoloAnswer& t) {
                 t.open();
                 t.draw();
                 t.close();
                 t.open();
             },
             "答案", "请先抽取题目"},
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.reason);
            SCOPED_TRACE(c.line);
            c.before(*this);
            post(c.text);
            EXPECT_EQ(notice(), c.notice);
            EXPECT_FALSE(prefs().has("CollectionNumber"));
            for (std::size_t i = 0; i < personalRows().size(); ++i)
                ASSERT_FALSE(prefs().has(questionKey(personalKeyPrefix, i))) << "stored under row " << i;
            close();
        }
    });
}

TEST_F(SoloAnswer, UntickedBankRefusesToDrawAndLeavesTheScreenAsItIs) {
    play([&] {
        open();
        auto drawn = draw();
        d().type("AnswerMyselfCanvas/AnswerInputfield", "草稿");
        d().toggle("AnswerMyselfCanvas/PersonalBankToggle", false);
        d().tap("AnswerMyselfCanvas/GetQuestionButton");
        EXPECT_EQ(notice(), "请勾选题库");
        EXPECT_EQ(d().label("AnswerMyselfCanvas/QuestionText"), personalRows()[drawn]);
        EXPECT_EQ(input(), "草稿");

        // Opening the screen ticks the bank again.
        close();
        open();
        EXPECT_TRUE(d().toggleOn("AnswerMyselfCanvas/PersonalBankToggle"));
        draw();
        EXPECT_EQ(notice(), "<no notice>");
    });
}

TEST_F(SoloAnswer, QuestionFirstAnsweredInARoomIsPrefilledAndNotCountedAgain) {
    play([&] {
        open();
        device().random().reseed(11);
        auto drawn = draw();
        close();
        // What answering this question in a room leaves on the device.
        prefs().setString(questionKey(personalKeyPrefix, drawn), "房间里的回答");
        prefs().setInt("CollectionNumber", 1);

        open();
        device().random().reseed(11);
        ASSERT_EQ(draw(), drawn);
        EXPECT_EQ(input(), "房间里的回答");
        post("独自改过的回答");
        EXPECT_EQ(notice(), "提交成功");
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(stored(drawn), "独自改过的回答");
    });
}

}  // namespace
}  // namespace qa::testing
