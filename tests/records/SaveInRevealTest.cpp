// Saving a revealed answer of another player on the device: the save button asks first, the
// record takes the next number with the room's and the answer's texts, and each answer slot
// is saved at most once per reveal.

#include "tests/play/PlaySteps.h"

#include "records/Answer.h"

#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"

#include <gmock/gmock.h>

namespace qa::testing {
namespace {

// Two seated devices play a whole question round through the screens, then the master saves
// answers from the reveal and the tests read its preferences back. playRound leaves the reveal
// open and returns the drawn question, so that the stored text can be compared with it; save then
// acts on the name tapped last. The second round reuses the same room and stored counter, so
// record numbers run on from one reveal to the next. The date test needs no device and feeds fixed
// calendar fields to the formatter.
class SaveInRevealTest : public PlayFixture {
protected:
    // One round on both devices, the master answering `mine` and the other `theirs`.
    std::string playRound(const std::vector<GameDevice*>& everyone, const std::string& mine,
                          const std::string& theirs) {
        auto& master = *everyone[0];
        auto question = drawQuestion(master);
        sendQuestion(master, everyone);
        answer(master, mine);
        answer(*everyone[1], theirs);
        // Both answers must be in before the master moves on. ASSERT_TRUE would not compile in a
        // function that returns a string, so a failed wait is only recorded and the round goes on.
        EXPECT_TRUE(waitReadyMarks(master, {true, true}));
        nextCheck(master);
        openReveal(everyone);
        return question;
    }
    // Needs an open reveal with an unsaved slot selected: a slot already saved brings up
    // SavedWarning, not the dialog confirmed here.
    static void save(Driver& d) {
        d.tap("RoomCanvas/ShowAnswerCanvas/SaveButton");
        d.tap("RoomCanvas/isSaveOrNot/ConfirmButton");
        d.tap("RoomCanvas/SaveSuccess/CloseButton");
    }
};

TEST_F(SaveInRevealTest, SavesOnceAsTheNextRecordAndAgainInALaterReveal) {
    auto everyone = seat({"阿明", "小红"}, RoomChoice{.name = "收藏"});
    auto& master = *everyone[0];
    // Starting from 4 shows that numbering follows the stored counter: the saves below become
    // records 5, 6 and 7.
    master.call([](Driver&) { Device::current().prefs().setInt("AnswerNumber", 4); });
    auto question = playRound(everyone, "我的", "晴天");

    master.call([](Driver& d) {
        d.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton1");
        d.tap("RoomCanvas/ShowAnswerCanvas/SaveButton");
        EXPECT_TRUE(d.shown("RoomCanvas/isSaveOrNot"));
        EXPECT_EQ(Device::current().prefs().getInt("AnswerNumber"), 4) << "nothing is stored before confirming";
        d.tap("RoomCanvas/isSaveOrNot/ConfirmButton");
        EXPECT_TRUE(d.shown("RoomCanvas/SaveSuccess"));
        EXPECT_FALSE(d.shown("RoomCanvas/isSaveOrNot"));
    });
    EXPECT_EQ(storedInt(master, "AnswerNumber"), 5);
    // Only two players are seated, yet the size reads 3人: the record keeps the room's capacity,
    // not the head count.
    const std::pair<const char*, std::string> fields[] = {
        {"roomName", "收藏"},   {"roomSize", "3人"},     {"roomMasterName", "阿明"},
        {"question", question}, {"answersName", "小红"}, {"answer", "小红 : 晴天"},
    };
    for (auto& [field, value] : fields) EXPECT_EQ(storedText(master, std::string("Answer5") + field), value) << field;
    EXPECT_THAT(storedText(master, "Answer5dateTime"),
                ::testing::MatchesRegex("20[0-9]{2}年[0-9]{1,2}月[0-9]{1,2}日 [0-9]{2}:[0-9]{2}"))
        << "dated in the Chinese form";

    master.call([](Driver& d) {
        d.tap("RoomCanvas/SaveSuccess/CloseButton");
        d.tap("RoomCanvas/ShowAnswerCanvas/SaveButton");
        EXPECT_TRUE(d.shown("RoomCanvas/SavedWarning")) << "the same slot twice in one reveal";
        EXPECT_FALSE(d.shown("RoomCanvas/isSaveOrNot"));
        d.tap("RoomCanvas/SavedWarning/CloseButton");
        // The master's own slot can still be saved after slot 1 was refused, so the mark belongs
        // to a slot and not to the whole reveal.
        d.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton0");
        save(d);
    });
    EXPECT_EQ(storedInt(master, "AnswerNumber"), 6);
    EXPECT_EQ(storedText(master, "Answer6answer"), "阿明 : 我的");

    master.call([](Driver& d) { d.tap("RoomCanvas/ShowAnswerCanvas/CloseButton"); });
    playRound(everyone, "又一题", "雨天");
    master.call([](Driver& d) {
        d.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton1");
        save(d);
    });
    EXPECT_EQ(storedInt(master, "AnswerNumber"), 7) << "a later reveal starts with nothing saved";
    EXPECT_EQ(storedText(master, "Answer7answer"), "小红 : 雨天");
}

TEST(SavedAnswerDate, TheChineseFormWhateverTheRegion) {
    struct Case {
        int year, month, day, hour, minute;
        const char* text;
    } cases[] = {
        {2026, 12, 31, 21, 5, "2026年12月31日 21:05"},
        {2027, 1, 5, 0, 0, "2027年1月5日 00:00"},
    };
    for (const auto& c : cases) {
        std::tm local{};
        // std::tm counts years from 1900 and months from 0, so December 2026 goes in as 126 and
        // 11, and the formatter has to undo both.
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        EXPECT_EQ(chineseDateTime(local), c.text);
    }
}

}  // namespace
}  // namespace qa::testing
