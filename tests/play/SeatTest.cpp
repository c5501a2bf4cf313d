// A device that goes away in the middle of a question (the app quit and opened again, the way
// a phone's page is reloaded) and comes back within the player time-to-live sits on its own
// card again: no second card, the answer it had finished still finished, the question shown.

#include "tests/play/PlaySteps.h"

namespace qa::testing {
namespace {

class SeatTest : public PlayFixture {};

std::string nameButton(int slot) { return "RoomCanvas/ShowAnswerCanvas/Names/NameButton" + std::to_string(slot); }

TEST_F(SeatTest, ReopeningMidQuestionSitsOnTheSameCardWithTheSameAnswerState) {
    const std::vector<std::string> names{"阿明", "小红", "大卫"};
    auto everyone = seat(names, RoomChoice{.name = "回来"});
    auto& master = *everyone[0];
    auto& answered = *everyone[1];
    auto& notYet = *everyone[2];
    const auto drawn = drawQuestion(master);
    sendQuestion(master, everyone);
    answer(answered, "喜欢下雨天");
    ASSERT_TRUE(waitReadyMarks(master, {false, true, false}));

    relaunch(answered);
    relaunch(notYet);
    ASSERT_TRUE(waitShown(answered, "RoomCanvas/EdittorAnswerButton")) << "the finished answer stays finished";
    EXPECT_FALSE(shown(answered, "RoomCanvas/StartAnswerButton"));
    ASSERT_TRUE(waitShown(notYet, "RoomCanvas/StartAnswerButton"));
    for (auto* device : everyone) {
        EXPECT_TRUE(settleCards(*device, names)) << "no second card";
        EXPECT_EQ(label(*device, "RoomCanvas/Question"), drawn);
    }
    EXPECT_TRUE(waitReadyMarks(master, {false, true, false}));
    EXPECT_EQ(membersOnServer(), 3u);

    answer(notYet, "想去看海");
    answer(master, "当一只猫");
    ASSERT_TRUE(waitReadyMarks(master, {true, true, true}));
    nextCheck(master);
    openReveal(everyone);
    const char* expected[] = {"阿明 : 当一只猫", "小红 : 喜欢下雨天", "大卫 : 想去看海"};
    answered.call([&](Driver& d) {
        EXPECT_FALSE(d.shown(nameButton(3)));
        for (int slot = 0; slot < 3; ++slot) {
            d.tap(nameButton(slot));
            EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), expected[slot]);
        }
    });
}

}  // namespace
}  // namespace qa::testing
