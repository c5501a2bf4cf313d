// The master's readiness checks and time limit on the device clock, with the real room
// server: inactive players do not hold up the reveal, a player who joins during a question
// is waited for, the time-up step publishes unfinished answers and the forced reveal comes
// 20 s later, a time-limit step left over from an earlier question leaves a later one alone,
// and nothing of a question left open carries over into the next room.

#include "tests/play/PlaySteps.h"

#include "play/CardParts.h"
#include "rooms/RoomControl.h"

namespace qa::testing {
namespace {

class ReadinessTest : public PlayFixture {
protected:
    static bool shown(GameDevice& device, const char* path) {
        return device.call([&](Driver& d) { return d.shown(path); });
    }
    static void advance(GameDevice& device, double seconds) {
        device.call([&](Driver& d) { d.advance(Seconds(seconds)); });
    }
    // 阿明 and 小红 in a room with the time limit on and a question open: the master has
    // answered it, 小红 is still typing `typing`.
    std::vector<GameDevice*> timedQuestionHalfAnswered(const std::string& roomName, const std::string& typing) {
        auto everyone = seat({"阿明", "小红"}, RoomChoice{.name = roomName});
        turnOnTimeLimit(*everyone[0]);
        drawQuestion(*everyone[0]);
        sendQuestion(*everyone[0], everyone);
        answer(*everyone[0], "答完了");
        everyone[1]->call([&](Driver& d) {
            d.tap("RoomCanvas/StartAnswerButton");
            d.type("RoomCanvas/AnswerNowCanvas/AnsweringInput", typing);
        });
        return everyone;
    }
};

TEST_F(ReadinessTest, AnInactivePlayerIsSkippedAndHisOwnCardIsDimmed) {
    auto& master = player("阿明");
    auto& leaver = player("小红");
    auto& lost = player("大卫", GameDeviceOptions{.cuttable = true});
    createRoom(master, RoomChoice{.name = "断线"});
    joinRoomByName(leaver, "断线");
    joinRoomByName(lost, "断线");
    ASSERT_TRUE(settleCards(master, {"阿明", "小红", "大卫"}));

    // After a departure the actor ids no longer match the positions: 大卫 is actor 3 on card 1.
    leaver.call([](Driver& d) {
        d.tap("RoomCanvas/Header/ExitButton");
        d.tap("RoomCanvas/ExitWarning/ConfirmButton");
    });
    ASSERT_TRUE(waitFor(master, [](Driver& d) { return !d.shown(card(2)); }));
    ASSERT_EQ(master.call([](Driver& d) { return d.label(cardPart(1, "PeopleName")); }), "大卫");
    cutConnection(lost, true);  // he stays away: his device would come back at once
    ASSERT_TRUE(waitFor(master, [](Driver& d) { return d.opacity(card(1)) == inactiveCardAlpha; }));
    master.call([](Driver& d) {
        // The card as a whole, avatar and texts with it; its look stays the scene's.
        EXPECT_EQ(d.opacity(cardPart(1, "ProfilePhoto")), inactiveCardAlpha);
        EXPECT_EQ(d.opacity(cardPart(1, "PeopleName")), inactiveCardAlpha);
        EXPECT_EQ(imageColor(d, cardPart(1, "BackGround")), (Color{255, 255, 255, 255}));
        EXPECT_EQ(d.opacity(card(2)), 1.0f);
        EXPECT_EQ(d.opacity(card(0)), 1.0f);
    });

    drawQuestion(master);
    sendQuestion(master, {&master});
    nextCheck(master);
    EXPECT_FALSE(shown(master, "RoomCanvas/OpeningWarning")) << "the active master is not ready";
    answer(master, "我在");
    ASSERT_TRUE(waitReadyMarks(master, {true, false}));
    nextCheck(master);
    EXPECT_TRUE(waitShown(master, "RoomCanvas/OpeningWarning")) << "the inactive player does not hold up the reveal";
}

TEST_F(ReadinessTest, APlayerJoiningMidQuestionGetsItAndIsWaitedFor) {
    auto& master = player("阿明");
    createRoom(master, RoomChoice{.name = "迟到"});
    auto question = drawQuestion(master);
    sendQuestion(master, {&master});
    answer(master, "我先答");

    auto& late = player("小红");
    joinRoomByName(late, "迟到");
    ASSERT_TRUE(waitLabel(late, "RoomCanvas/Question", question));
    late.call([&](Driver& d) {
        EXPECT_TRUE(d.shown("RoomCanvas/StartAnswerButton"));
        EXPECT_FALSE(d.shown("RoomCanvas/GetQuestionButton"));
        d.tap("RoomCanvas/StartAnswerButton");
        EXPECT_EQ(d.label("RoomCanvas/AnswerNowCanvas/AnswerQuestionText"), question);
        EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswersQuestion"), question)
            << "the newcomer's reveal names the question he answers";
        d.tap("RoomCanvas/AnswerNowCanvas/CloseButton");
    });
    ASSERT_TRUE(settleCards(master, {"阿明", "小红"}));
    nextCheck(master);
    EXPECT_FALSE(shown(master, "RoomCanvas/OpeningWarning")) << "the newcomer has not answered";

    answer(late, "我也答了");
    ASSERT_TRUE(waitReadyMarks(master, {true, true}));
    nextCheck(master);
    openReveal({&master, &late});
    late.call([](Driver& d) {
        d.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton1");
        EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "小红 : 我也答了");
        d.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton0");
        d.tap("RoomCanvas/ShowAnswerCanvas/SaveButton");
        d.tap("RoomCanvas/isSaveOrNot/ConfirmButton");
    });
    EXPECT_EQ(storedText(late, "Answer1question"), question) << "a saved answer keeps its question";
}

// 阿明, 小红, 大卫 and 老王; 大卫 loses his connection, then 小红 leaves: 大卫's card moves up
// and stays dimmed, and 老王, moving onto 大卫's old card, is not dimmed.
TEST_F(ReadinessTest, TheDimmingFollowsThePlayerWhenTheCardsMove) {
    auto& master = player("阿明");
    auto& leaver = player("小红");
    auto& lost = player("大卫", GameDeviceOptions{.cuttable = true});
    auto& last = player("老王");
    createRoom(master, RoomChoice{.name = "挪位", .sizeOption = 1});
    for (auto* device : {&leaver, &lost, &last}) joinRoomByName(*device, "挪位");
    ASSERT_TRUE(settleCards(master, {"阿明", "小红", "大卫", "老王"}));
    cutConnection(lost, true);
    ASSERT_TRUE(waitFor(master, [](Driver& d) { return d.opacity(card(2)) == inactiveCardAlpha; }));

    leaveRoom(leaver);
    ASSERT_TRUE(settleCards(master, {"阿明", "大卫", "老王"}));
    master.call([](Driver& d) {
        EXPECT_EQ(d.opacity(card(1)), inactiveCardAlpha) << "大卫 is still away";
        EXPECT_EQ(d.opacity(card(2)), 1.0f) << "老王 is here";
        EXPECT_EQ(d.opacity(card(0)), 1.0f);
    });
}

TEST_F(ReadinessTest, TimeLimitWarnsAtTwentySecondsAndRevealsAtForty) {
    auto everyone = timedQuestionHalfAnswered("限时", "还没写完");
    auto& master = *everyone[0];
    auto& slow = *everyone[1];

    // Every device counts down from the question's start by the master's clock.
    for (auto* device : everyone) EXPECT_EQ(label(*device, "RoomCanvas/RoomStatus/Countdown"), "20 秒");
    advance(slow, 19.5);
    advance(master, 19.5);
    for (auto* device : everyone) EXPECT_EQ(label(*device, "RoomCanvas/RoomStatus/Countdown"), "1 秒");
    advance(slow, 0.5);
    advance(master, 0.5);
    for (auto* device : everyone) EXPECT_TRUE(waitLabel(*device, "RoomCanvas/RoomStatus/Countdown", "时间到"));
    EXPECT_TRUE(waitFor(master, [](Driver& d) { return publishedAnswer(d, 1) == "还没写完"; }))
        << "the unfinished answer is published at time-up";
    EXPECT_TRUE(waitLog(slow, "时间到")) << "the warning reaches the player still answering";
    EXPECT_TRUE(waitFor(slow, [](Driver& d) { return timesPlayed(d, "RoomCanvas/WarningSound") == 1; }));
    EXPECT_EQ(master.call([](Driver& d) { return timesPlayed(d, "RoomCanvas/WarningSound"); }), 0)
        << "the master has answered";
    for (auto* device : everyone)
        EXPECT_FALSE(shown(*device, "RoomCanvas/TimeIsUpWarning")) << "no notice covers anybody's controls";
    EXPECT_TRUE(waitReadyMarks(master, {true, false}));

    advance(master, 19.5);
    EXPECT_FALSE(shown(master, "RoomCanvas/OpeningWarning"));
    advance(master, 0.5);
    openReveal(everyone);
    for (auto* device : everyone)
        EXPECT_FALSE(shown(*device, "RoomCanvas/RoomStatus/Countdown")) << "the reveal ends the countdown";
    slow.call([](Driver& d) {
        d.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton1");
        EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "小红 : 还没写完");
    });
}

TEST_F(ReadinessTest, FinishingOnceTheRevealHasBegunCountsForNothing) {
    auto everyone = timedQuestionHalfAnswered("晚了", "差一点");
    auto& master = *everyone[0];
    auto& late = *everyone[1];
    advance(master, 20);  // the time-up step
    advance(master, 20);  // the forced reveal
    ASSERT_TRUE(waitShown(late, "RoomCanvas/OpeningWarning"));
    late.call([](Driver& d) {
        d.tap("RoomCanvas/AnswerNowCanvas/FinishButton");
        EXPECT_FALSE(RoomControl::_instance->isReady) << "no question is open to be ready for";
        EXPECT_FALSE(d.shown("RoomCanvas/EdittorAnswerButton"));
    });
}

TEST_F(ReadinessTest, ATimeLimitStepOfAnEarlierQuestionLeavesTheNextOneAlone) {
    auto everyone = seat({"阿明", "小红"}, RoomChoice{.name = "两题"});
    auto& master = *everyone[0];
    turnOnTimeLimit(master);

    // t = 0: the first question, answered and revealed by the check at t = 5.
    drawQuestion(master);
    sendQuestion(master, everyone);
    answer(master, "一");
    answer(*everyone[1], "二");
    ASSERT_TRUE(waitReadyMarks(master, {true, true}));
    nextCheck(master);
    openReveal(everyone);
    master.call([](Driver& d) { d.tap("RoomCanvas/ShowAnswerCanvas/CloseButton"); });

    // t = 10: the second question; nobody answers it.
    advance(master, 3.5);
    drawQuestion(master);
    sendQuestion(master, everyone);

    advance(master, 10.5);  // t = 20.5: the first question's time-up step is due
    master.call([](Driver& d) { d.frames(5); });
    EXPECT_EQ(master.logCount("时间到"), 0u) << "the step belongs to the first question";
    advance(master, 9.5);  // t = 30: the second question's own time-up step
    EXPECT_TRUE(waitLog(master, "时间到")) << "the master has not answered either";
    EXPECT_TRUE(waitFor(master, [](Driver& d) { return timesPlayed(d, "RoomCanvas/WarningSound") == 1; }));
    advance(master, 10);  // t = 40
    EXPECT_FALSE(shown(master, "RoomCanvas/OpeningWarning"));
    advance(master, 10);  // t = 50: the second question's forced reveal
    EXPECT_TRUE(waitShown(master, "RoomCanvas/OpeningWarning"));
    EXPECT_EQ(master.logCount("全准备好了"), 2u);
}

// The master closes the room in the middle of a question with the time limit on; each player
// then opens a room of his own, which starts waiting for its first question with its own
// (switched off) time limit.
TEST_F(ReadinessTest, ARoomEnteredAnewStartsWaitingWithItsOwnTimeLimit) {
    auto everyone = timedQuestionHalfAnswered("旧房", "写了一半");
    auto& master = *everyone[0];
    auto& guest = *everyone[1];
    master.call([](Driver& d) {
        d.tap("RoomCanvas/MasterExitButton");
        d.tap("RoomCanvas/MasterExitWarning/ConfirmButton");
    });
    for (auto* device : everyone) {
        ASSERT_TRUE(waitShown(*device, "Notices/CloseRoomWarning"));
        device->call([](Driver& d) { d.tap("Notices/CloseRoomWarning/CloseButton"); });
    }
    advance(master, 10);  // the close's quiet window

    createRoom(guest, RoomChoice{.name = "小红的房"});
    createRoom(master, RoomChoice{.name = "阿明的房"});
    for (auto* device : everyone)
        device->call([](Driver& d) {
            EXPECT_TRUE(d.shown("RoomCanvas/GetQuestionButton")) << "the new master can draw";
            EXPECT_EQ(d.label("RoomCanvas/Question"), "请等待抽取新题");
            EXPECT_FALSE(d.shown("RoomCanvas/AnswerNowCanvas"));
            EXPECT_FALSE(d.shown("RoomCanvas/StartAnswerButton"));
            EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswersQuestion"), "") << "no question of the old room";
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(alpha(d, cardPart(i, "Inputing")), 0.0f) << "no inputting mark without a question: " << i;
        });

    EXPECT_FALSE(master.call([](Driver& d) { return d.toggleOn("RoomCanvas/Header/TimeLimit"); }));
    drawQuestion(master);
    sendQuestion(master, {&master});
    advance(master, 20);
    EXPECT_FALSE(shown(master, "RoomCanvas/TimeIsUpWarning")) << "no time limit in a room that shows none";
}

// 阿明 answered in the room he left. In 小红's room he joins a timed question after its time-up
// step, so he never publishes there; the forced reveal must show nothing of his for him, not
// the answer of the old room.
TEST_F(ReadinessTest, AnAnswerOfTheLastRoomIsNotRepublishedInTheNext) {
    auto everyone = timedQuestionHalfAnswered("前一间", "半句");
    auto& joiner = *everyone[0];
    auto& host = *everyone[1];
    leaveRoom(joiner);
    leaveRoom(host);
    createRoom(host, RoomChoice{.name = "后一间"});
    turnOnTimeLimit(host);
    drawQuestion(host);
    sendQuestion(host, {&host});
    advance(host, 20);
    ASSERT_TRUE(waitLog(host, "时间到"));

    joinRoomByName(joiner, "后一间");
    ASSERT_TRUE(settleCards(host, {"小红", "阿明"}));
    advance(host, 20);
    openReveal({&host, &joiner});
    EXPECT_FALSE(waitFor(
        host, [](Driver& d) { return publishedAnswer(d, 1) == "答完了"; }, Seconds(2)))
        << "the all-ready handler republished the old room's answer";
    host.call([](Driver& d) {
        d.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton1");
        EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "阿明 : （未作答）");
    });
}

}  // namespace
}  // namespace qa::testing
