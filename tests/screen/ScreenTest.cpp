// The shared screen as a device of its own, watching a room where two players play a round:
// the way in and the cards before the question, the question and the marks while answering,
// the answer the master's 下一个 chooses at the reveal with its saved mark, and the same answer
// again after the screen lost its connection, until the master closes the room.

#include "tests/play/PlaySteps.h"

#include "platform/prefs/Prefs.h"
#include "tests/platform_download/TestHttpServer.h"

namespace qa::testing {
namespace {

class ScreenTest : public PlayFixture {
protected:
    GameDevice& screenOf(const std::string& room) {
        return addDevice({.seed = 99, .cuttable = true, .adjust = [room](Settings& s) { s.screenRoom = room; }});
    }
};

constexpr const char* nextOnPhone = "RoomCanvas/ShowAnswerCanvas/ScreenNext";

std::string screenCard(int i, const std::string& part) {
    return (i == 0 ? std::string("ScreenCanvas/ScreenCard") : "ScreenCanvas/ScreenCard (" + std::to_string(i) + ")") +
           "/" + part;
}

TEST_F(ScreenTest, ShowsTheRoundAsTheRoomPlaysItAndPicksUpWhereItWasAfterALoss) {
    auto everyone = seat({"阿明", "小红"}, RoomChoice{.name = "客厅"});
    auto& master = *everyone[0];
    auto& screen = screenOf("客厅");
    ASSERT_TRUE(waitFor(screen, [](Driver& d) { return !d.shown("ScreenCanvas/Connecting"); }));
    ASSERT_TRUE(waitShown(master, "RoomCanvas/Header/ScreenMark"));
    EXPECT_EQ(memberCount(master), 2) << "the screen takes no place";
    screen.call([](Driver& d) {
        EXPECT_EQ(d.label("ScreenCanvas/TopBar/RoomName"), "客厅");
        EXPECT_TRUE(d.shown("ScreenCanvas/Lobby"));
        EXPECT_FALSE(d.label("ScreenCanvas/Lobby/Code").empty());
        EXPECT_EQ(d.label(screenCard(0, "Name")), "阿明");
        EXPECT_EQ(d.label(screenCard(1, "Name")), "小红");
        EXPECT_EQ(d.label(screenCard(0, "Mark")), "房主");
        EXPECT_FALSE(d.shown(screenCard(2, "Name")));
    });

    auto drawn = drawQuestion(master);
    sendQuestion(master, everyone);
    ASSERT_TRUE(waitLabel(screen, "ScreenCanvas/Answering/QuestionBox/Question", drawn));
    EXPECT_EQ(label(screen, screenCard(1, "Mark")), "答题中…");
    answer(*everyone[1], "喜欢下雨天");
    ASSERT_TRUE(waitLabel(screen, screenCard(1, "Mark"), "已作答"));
    EXPECT_EQ(label(screen, screenCard(0, "Mark")), "答题中…");
    EXPECT_EQ(label(screen, "ScreenCanvas/Answering/Answered"), "1 / 2");
    EXPECT_FALSE(shown(screen, "ScreenCanvas/Answering/Countdown")) << "no time limit in this room";

    answer(master, "当一只猫");
    ASSERT_TRUE(waitReadyMarks(master, {true, true}));
    nextCheck(master);
    ASSERT_TRUE(waitShown(screen, "ScreenCanvas/Reveal"));
    EXPECT_TRUE(shown(screen, "ScreenCanvas/Reveal/Opening"));
    EXPECT_FALSE(shown(screen, screenCard(0, "Name"))) << "the reveal has the screen to itself";
    ASSERT_TRUE(waitLabel(screen, "ScreenCanvas/Reveal/Stage/AnswerBox/Answer", "当一只猫"));
    EXPECT_EQ(label(screen, "ScreenCanvas/Reveal/Stage/BigCard/Name"), "阿明");
    screen.call([](Driver& d) { d.advance(Seconds(2)); });
    EXPECT_FALSE(shown(screen, "ScreenCanvas/Reveal/Opening"));
    openReveal(everyone);
    master.call([](Driver& d) { d.tap(nextOnPhone); });
    ASSERT_TRUE(waitLabel(screen, "ScreenCanvas/Reveal/Stage/AnswerBox/Answer", "喜欢下雨天"));
    EXPECT_EQ(label(screen, "ScreenCanvas/Reveal/Stage/BigCard/Name"), "小红");
    EXPECT_EQ(label(screen, "ScreenCanvas/Reveal/Stage/BigCard/Counter"), "第 2 / 2 位");
    EXPECT_FALSE(shown(screen, "ScreenCanvas/Reveal/Stage/BigCard/Saved"));
    // The master saves 小红's answer from his own view: the screen marks it.
    master.call([](Driver& d) {
        d.tap("RoomCanvas/ShowAnswerCanvas/SaveButton");
        d.tap("RoomCanvas/isSaveOrNot/ConfirmButton");
    });
    ASSERT_TRUE(waitShown(screen, "ScreenCanvas/Reveal/Stage/BigCard/Saved"));
    EXPECT_EQ(label(screen, "ScreenCanvas/Reveal/Stage/BigCard/Saved"), "有人收藏了");

    // Lost and back: the room's properties bring the same answer again; the players saw nothing.
    cutConnection(screen);
    ASSERT_TRUE(waitShown(screen, "ScreenCanvas/Connecting"));
    ASSERT_TRUE(waitFor(master, [](Driver& d) { return !d.shown("RoomCanvas/Header/ScreenMark"); }));
    screen.call([](Driver& d) { d.advance(Seconds(3)); });
    ASSERT_TRUE(waitFor(screen, [](Driver& d) { return !d.shown("ScreenCanvas/Connecting"); }));
    EXPECT_EQ(label(screen, "ScreenCanvas/Reveal/Stage/AnswerBox/Answer"), "喜欢下雨天");
    EXPECT_EQ(label(master, "RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "小红 : 喜欢下雨天");
    EXPECT_EQ(memberCount(master), 2);

    // The master closes the room: the screen says so and lets go of it.
    master.call([](Driver& d) {
        d.tap("RoomCanvas/ShowAnswerCanvas/CloseButton");
        d.tap("RoomCanvas/MasterExitButton");
        d.tap("RoomCanvas/MasterExitWarning/ConfirmButton");
    });
    ASSERT_TRUE(waitLabel(screen, "ScreenCanvas/Connecting/Text", "房主关闭了房间"));
    EXPECT_TRUE(shown(screen, "ScreenCanvas/Connecting"));
    EXPECT_TRUE(waitFor(master, [](Driver& d) { return !d.shown("RoomCanvas/Header/ScreenMark"); }));
}

TEST_F(ScreenTest, CardsShowEachPlayersAvatarOrAccountPicture) {
    test::TestHttpServer web({{"/me.png", test::okAssetPicture("avatar/05.png")}});
    auto& master = player("阿明");  // the profile editor's first built-in avatar
    auto& pictured = player("老王", {.stored = [&](Prefs& p) { p.setString("Avatar", web.url("/me.png")); }});
    pictured.call([](Driver& d) {
        d.tap("StartCanvas/ProfileButton");
        d.tap("ChangePersonalInformationCanvas/LeftArrow");
        d.tap("ChangePersonalInformationCanvas/PostButton");
    });
    createRoom(master, RoomChoice{.name = "换位"});
    joinRoomByName(pictured, "换位");
    ASSERT_TRUE(settleCards(master, {"阿明", "老王"}));
    auto& screen = screenOf("换位");
    ASSERT_TRUE(waitFor(
        screen, [&](Driver& d) { return d.picture(screenCard(1, "Photo")) == "download:" + web.url("/me.png"); }));
    EXPECT_EQ(picture(screen, screenCard(0, "Photo")), "avatar/01");
}

// The countdown by the master's clock: from the question's event for a screen watching from
// the start, from what the master tells a screen that comes back mid-question.
TEST_F(ScreenTest, TheCountdownRunsByTheMastersClock) {
    auto everyone = seat({"阿明", "小红"}, RoomChoice{.name = "限时"});
    auto& master = *everyone[0];
    turnOnTimeLimit(master);
    auto& screen = screenOf("限时");
    ASSERT_TRUE(waitFor(screen, [](Driver& d) { return !d.shown("ScreenCanvas/Connecting"); }));
    drawQuestion(master);
    sendQuestion(master, everyone);
    ASSERT_TRUE(waitShown(screen, "ScreenCanvas/Answering/Countdown"));
    constexpr const char* seconds = "ScreenCanvas/Answering/Countdown/Seconds";
    constexpr const char* unit = "ScreenCanvas/Answering/Countdown/Unit";
    ASSERT_TRUE(waitLabel(screen, seconds, "20"));
    screen.call([](Driver& d) { d.advance(Seconds(5.5)); });
    ASSERT_TRUE(waitLabel(screen, seconds, "15"));
    EXPECT_EQ(label(screen, unit), "秒");

    master.call([](Driver& d) { d.advance(Seconds(10)); });
    cutConnection(screen);
    ASSERT_TRUE(waitShown(screen, "ScreenCanvas/Connecting"));
    screen.call([](Driver& d) { d.advance(Seconds(3)); });
    ASSERT_TRUE(waitFor(screen, [](Driver& d) { return !d.shown("ScreenCanvas/Connecting"); }));
    ASSERT_TRUE(waitLabel(screen, seconds, "10")) << "the master's 10 s left, not the screen's own count";
    screen.call([](Driver& d) { d.advance(Seconds(10)); });
    ASSERT_TRUE(waitLabel(screen, seconds, "0"));
    EXPECT_EQ(label(screen, unit), "时间到");
}

}  // namespace
}  // namespace qa::testing
