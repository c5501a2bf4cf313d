// A whole question round on three devices with the real room server: the master draws and
// sends, everybody answers, the master's check reveals, every device opens the reveal view
// 1.5 s later and shows each player's answer by slot. The cards along the way: names, marks
// and the master's crown on every device.

#include "tests/play/PlaySteps.h"

#include "platform/prefs/Prefs.h"
#include "tests/platform_download/TestHttpServer.h"

#include <gmock/gmock.h>

namespace qa::testing {
namespace {

using ::testing::EndsWith;

// Adds nothing to PlayFixture. GoogleTest builds a new fixture for each test, so every test seats
// its own devices and no room, clock or stored answer carries over from one to the next.
class RoundTest : public PlayFixture {};

// The slot counts from 0 and is appended bare, so slot 2 gives ".../Names/NameButton2", unlike the
// card paths, which put the number in brackets.
std::string nameButton(int slot) { return "RoomCanvas/ShowAnswerCanvas/Names/NameButton" + std::to_string(slot); }

TEST_F(RoundTest, ThreePlayersDrawAnswerAndRevealBySlot) {
    auto everyone = seat({"阿明", "小红", "大卫"}, RoomChoice{.name = "周末"});
    auto& master = *everyone[0];

    // seat() lets the first name create the room, so position 0 is the master and the others
    // follow in joining order. The crown, mark and slot checks below all rely on that order.
    for (auto* device : everyone)
        device->call([](Driver& d) {
            SCOPED_TRACE("crown by the master's user id, on every device");
            EXPECT_EQ(alpha(d, cardPart(0, "Crown")), 1.0f);
            EXPECT_EQ(alpha(d, cardPart(1, "Crown")), 0.0f);
            EXPECT_EQ(alpha(d, cardPart(2, "Crown")), 0.0f);
            EXPECT_FALSE(d.shown("RoomCanvas/StartAnswerButton"));
        });
    EXPECT_FALSE(everyone[1]->call([](Driver& d) { return d.shown("RoomCanvas/GetQuestionButton"); }));

    auto drawn = drawQuestion(master);
    EXPECT_THAT(drawn, EndsWith("\n\n来自个人题库"));
    // Returns once each listed device shows the answer button, so the labels and marks below are
    // read without another wait.
    sendQuestion(master, everyone);
    for (auto* device : everyone)
        device->call([&](Driver& d) {
            EXPECT_EQ(d.label("RoomCanvas/Question"), drawn);
            EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswersQuestion"), drawn);
            EXPECT_FALSE(d.shown("RoomCanvas/GetQuestionButton"));
            for (int i = 0; i < 3; ++i) EXPECT_EQ(alpha(d, cardPart(i, "Inputing")), 1.0f) << i;
        });

    // The master is left out on purpose: the next check must find exactly one player who is not
    // ready.
    answer(*everyone[1], "喜欢下雨天");
    answer(*everyone[2], "想去看海");
    // Both answers have to reach the master before his clock moves. Otherwise the missing notice
    // would only show that they were still on their way, not that his own unreadiness holds up the
    // reveal.
    ASSERT_TRUE(waitReadyMarks(master, {false, true, true}));
    nextCheck(master);
    EXPECT_FALSE(master.call([](Driver& d) { return d.shown("RoomCanvas/OpeningWarning"); }))
        << "the master himself is not ready yet";

    answer(master, "当一只猫");
    ASSERT_TRUE(waitReadyMarks(master, {true, true, true}));
    EXPECT_TRUE(master.call([](Driver& d) { return d.shown("RoomCanvas/EdittorAnswerButton"); }));
    nextCheck(master);
    for (auto* device : everyone) {
        // The notice is awaited because it has to arrive from the master's check; after that each
        // device runs its own clock to the reveal.
        ASSERT_TRUE(waitShown(*device, "RoomCanvas/OpeningWarning"));
        device->call([](Driver& d) {
            EXPECT_EQ(timesPlayed(d, "RoomCanvas/OpenSound"), 1);
            // 1.25 s and then 0.25 s make exactly 1.5 s, so both sides of the delay are tested.
            // openReveal() would jump past the moment when the view must still be closed.
            d.advance(Seconds(1.25));
            EXPECT_FALSE(d.shown("RoomCanvas/ShowAnswerCanvas")) << "the reveal waits 1.5 s";
            d.advance(Seconds(0.25));
            EXPECT_TRUE(d.shown("RoomCanvas/ShowAnswerCanvas"));
            EXPECT_FALSE(d.shown("RoomCanvas/OpeningWarning"));
            EXPECT_FALSE(d.shown("RoomCanvas/StartAnswerButton"));
            EXPECT_FALSE(d.shown("RoomCanvas/EdittorAnswerButton"));
            // The text after a reveal. A newly entered room shows 请等待抽取新题 instead, so the two are
            // not interchangeable.
            EXPECT_EQ(d.label("RoomCanvas/Question"), "请等待抽取题目");
            for (int i = 0; i < 3; ++i) EXPECT_EQ(alpha(d, cardPart(i, "Inputing")), 0.0f) << i;
        });
    }

    // Both arrays are indexed by slot, and a revealed answer reads name, " : ", text.
    const char* expected[] = {"阿明 : 当一只猫", "小红 : 喜欢下雨天", "大卫 : 想去看海"};
    const char* names[] = {"阿明", "小红", "大卫"};
    for (auto* device : everyone)
        device->call([&](Driver& d) {
            EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), expected[0]) << "slot 0 comes first";
            // Six name buttons are looked at for three players: slots 3 to 5 must be hidden, and
            // they are skipped before the three-entry arrays are indexed.
            for (int slot = 0; slot < 6; ++slot) {
                auto button = nameButton(slot);
                EXPECT_EQ(d.shown(button), slot < 3) << slot;
                if (slot >= 3) continue;
                EXPECT_EQ(d.label(button + "/WhichName"), names[slot]);
                d.tap(button);
                EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), expected[slot]);
                // Colours are compared with the tapped button's rather than with a fixed value.
                // With slot 1 tapped, buttons 0 and 2 must differ from it; button 1 is compared
                // with itself and must match.
                for (int other = 0; other < 3; ++other)
                    EXPECT_EQ(imageColor(d, nameButton(other)) == imageColor(d, button), other == slot)
                        << "only the name on screen stands out: tapped " << slot << ", looked at " << other;
            }
        });
    EXPECT_TRUE(master.call([](Driver& d) { return d.shown("RoomCanvas/GetQuestionButton"); }));
    EXPECT_FALSE(everyone[1]->call([](Driver& d) { return d.shown("RoomCanvas/GetQuestionButton"); }));
    // An exact count: the earlier check, with the master still unready, must not have logged it,
    // and the successful one must log it once.
    EXPECT_EQ(master.logCount("全准备好了"), 1u);
    for (auto* device : everyone) EXPECT_EQ(device->logCount("准备好了"), 1u);
}

// 小红 leaves while 大卫 still reads the reveal: every name button keeps its player, his answer
// and its saved mark, and a record pairs a name with that player's own answer. The next
// question then closes the old reveal on 大卫's screen.
TEST_F(RoundTest, TheRevealKeepsItsPlayersAndClosesWithTheNextQuestion) {
    auto everyone = seat({"阿明", "小红", "大卫"}, RoomChoice{.name = "中途"});
    auto& master = *everyone[0];
    auto& reader = *everyone[2];
    drawQuestion(master);
    sendQuestion(master, everyone);
    answer(master, "当一只猫");
    answer(*everyone[1], "喜欢下雨天");
    answer(reader, "想去看海");
    ASSERT_TRUE(waitReadyMarks(master, {true, true, true}));
    nextCheck(master);
    openReveal(everyone);
    reader.call([](Driver& d) {
        // 大卫 saves his own answer while all three are still seated, which makes it record 1 and
        // sets the saved mark on slot 2.
        d.tap(nameButton(2));
        d.tap("RoomCanvas/ShowAnswerCanvas/SaveButton");
        d.tap("RoomCanvas/isSaveOrNot/ConfirmButton");
        d.tap("RoomCanvas/SaveSuccess/CloseButton");
    });

    everyone[1]->call([](Driver& d) { d.tap("RoomCanvas/ShowAnswerCanvas/CloseButton"); });
    leaveRoom(*everyone[1]);
    // From here positions and slots differ: 大卫 is on card 1, but his name button must stay number
    // 2. A reveal that read the current player list would put him on button 1 and lose 小红.
    ASSERT_TRUE(settleCards(reader, {"阿明", "大卫"}));
    reader.call([](Driver& d) {
        const std::string answer = "RoomCanvas/ShowAnswerCanvas/ShowAnswer";
        EXPECT_TRUE(d.shown(nameButton(1)));
        EXPECT_EQ(d.label(nameButton(1) + "/WhichName"), "小红");
        d.tap(nameButton(1));
        EXPECT_EQ(d.label(answer), "小红 : 喜欢下雨天") << "the player who left keeps his slot";
        d.tap(nameButton(2));
        EXPECT_EQ(d.label(answer), "大卫 : 想去看海");
        // The saved mark must still belong to slot 2 although 大卫 moved up. If it had followed the
        // card positions, this save would go through and 小红's below would be refused.
        d.tap("RoomCanvas/ShowAnswerCanvas/SaveButton");
        EXPECT_TRUE(d.shown("RoomCanvas/SavedWarning")) << "大卫's answer is saved already";
        d.tap("RoomCanvas/SavedWarning/CloseButton");
        d.tap(nameButton(1));
        d.tap("RoomCanvas/ShowAnswerCanvas/SaveButton");
        d.tap("RoomCanvas/isSaveOrNot/ConfirmButton");
        d.tap("RoomCanvas/SaveSuccess/CloseButton");
    });
    // Records are numbered from 1 in the order of saving, and the refused second save uses no
    // number, so 小红 becomes record 2.
    EXPECT_EQ(storedText(reader, "Answer1answersName"), "大卫");
    EXPECT_EQ(storedText(reader, "Answer1answer"), "大卫 : 想去看海");
    EXPECT_EQ(storedText(reader, "Answer2answersName"), "小红");
    EXPECT_EQ(storedText(reader, "Answer2answer"), "小红 : 喜欢下雨天");

    // Only the master closes his view. 大卫's stays open, so that the new question has something to
    // close.
    master.call([](Driver& d) { d.tap("RoomCanvas/ShowAnswerCanvas/CloseButton"); });
    auto next = drawQuestion(master);
    // The list is spelled out because everyone still holds 小红's device, which has left the room
    // and would not show the answer button.
    sendQuestion(master, {&master, &reader});
    reader.call([&](Driver& d) {
        EXPECT_FALSE(d.shown("RoomCanvas/ShowAnswerCanvas")) << "the old answers do not stay under the new question";
        EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswersQuestion"), next);
    });
}

TEST_F(RoundTest, CardsShowProfilesAndTheBigCardRemembersItsPosition) {
    auto everyone = seat({"阿明", "小红", "大卫"}, RoomChoice{.name = "名片"});
    everyone[1]->call([](Driver& d) {
        // The expected values are those setProfile() stores for each player, read here on another
        // player's device, so they have travelled through the room.
        EXPECT_EQ(d.label(cardPart(2, "Signature")), "大卫的签名");
        EXPECT_EQ(d.label(cardPart(2, "Sex")), "男");
        EXPECT_EQ(d.picture(cardPart(2, "ProfilePhoto")), "avatar/01");
        // Only the total is fixed; the big card is later compared with whatever count this card
        // shows.
        EXPECT_THAT(d.label(cardPart(2, "Collection")), EndsWith("/540"));
        EXPECT_FALSE(d.shown(cardPart(3, "PeopleName")));
        d.tap(card(2));
        EXPECT_TRUE(d.shown("RoomCanvas/BigCard"));
        EXPECT_EQ(d.label("RoomCanvas/BigCard/PeopleName"), "大卫");
        EXPECT_EQ(d.label("RoomCanvas/BigCard/Sex"), "男");
        EXPECT_EQ(d.label("RoomCanvas/BigCard/Signature"), "大卫的签名");
        EXPECT_EQ(d.label("RoomCanvas/BigCard/Collection"), d.label(cardPart(2, "Collection")));
        EXPECT_EQ(d.picture("RoomCanvas/BigCard/ProfilePhoto"), "avatar/01");
    });

    // The position of the card opened last is what the master's kick acts on.
    everyone[0]->call([](Driver& d) {
        // Closing card 1 leaves its position behind, and opening card 2 has to replace it. With a
        // stale position the kick would hit 小红 instead of 大卫.
        d.tap(card(1));
        d.tap("RoomCanvas/BigCard/CloseButton");
        d.tap(card(2));
        d.tap("RoomCanvas/BigCard/KickButton");
        d.tap("RoomCanvas/KickWarning/ConfirmButton");
    });
    // The kicked player is awaited first; looking at 小红 straight away could pass before the kick
    // had any effect.
    EXPECT_TRUE(waitShown(*everyone[2], "Notices/KickWarning"));
    EXPECT_FALSE(everyone[1]->call([](Driver& d) { return d.shown("Notices/KickWarning"); }));
}

// Players who keep the account picture (avatar 0): 老王's address gives a picture, which his card
// shows; 大卫's gives none, so when 小红 leaves and his card moves up to hers, her picture must
// not stay on it.
TEST_F(RoundTest, ACardShowsItsOwnPlayersPictureOrTheStandByOne) {
    // The second address does answer, but with plain text, so the case covered is a reply that
    // cannot be shown as a picture.
    test::TestHttpServer web(
        {{"/me.png", test::okAssetPicture("avatar/05.png")}, {"/gone.png", test::ok("not a picture", "text/plain")}});
    // The address is captured by copy because the parameter is a reference to a temporary string,
    // which may be gone when the stored callback runs.
    auto accountPicture = [](const std::string& address) {
        return GameDeviceOptions{.stored = [address](Prefs& p) { p.setString("Avatar", address); }};
    };
    auto& master = player("阿明");
    auto& leaving = player("小红");
    auto& staying = player("大卫", accountPicture(web.url("/gone.png")));
    auto& pictured = player("老王", accountPicture(web.url("/me.png")));
    // player() stores the first built-in avatar, so one step left and a post select avatar 0. This
    // comes before joining, so the cards are built from the changed profile.
    for (auto* device : {&staying, &pictured})
        device->call([](Driver& d) {
            d.tap("StartCanvas/ProfileButton");
            d.tap("ChangePersonalInformationCanvas/LeftArrow");
            d.tap("ChangePersonalInformationCanvas/PostButton");
        });
    createRoom(master, RoomChoice{.name = "换位", .sizeOption = 1});
    for (auto* device : {&leaving, &staying, &pictured}) joinRoomByName(*device, "换位");
    ASSERT_TRUE(settleCards(master, {"阿明", "小红", "大卫", "老王"}));
    EXPECT_TRUE(waitFor(
        master, [&](Driver& d) { return d.picture(cardPart(3, "ProfilePhoto")) == "download:" + web.url("/me.png"); }));
    // A minimum, one for each of the two players with an address; further downloads do not fail
    // the test.
    EXPECT_GE(master.logCount("下载图像"), 2u);
    // Establishes that 小红's picture really was on card 1, without which the stand-by check after
    // her departure would prove little.
    ASSERT_EQ(master.call([](Driver& d) { return d.picture(cardPart(1, "ProfilePhoto")); }), "avatar/01");

    leaveRoom(leaving);
    ASSERT_TRUE(settleCards(master, {"阿明", "大卫", "老王"}));
    // 老王 moves from card 3 to card 2 and 大卫 from card 2 to card 1, so the downloaded picture must
    // turn up one card lower.
    EXPECT_TRUE(waitFor(master, [&](Driver& d) {
        return d.picture(cardPart(2, "ProfilePhoto")) == "download:" + web.url("/me.png");
    })) << "老王's picture follows him to his new card";
    master.call([&](Driver& d) {
        EXPECT_EQ(d.picture(cardPart(0, "ProfilePhoto")), "avatar/01") << "a card kept by its player keeps his picture";
        EXPECT_EQ(d.picture(cardPart(1, "ProfilePhoto")), "avatar/00") << "the stand-by picture, not 小红's";
    });
}

TEST_F(RoundTest, EditingTakesTheAnswerBackUntilFinishedAgain) {
    auto everyone = seat({"阿明", "小红"}, RoomChoice{.name = "改答案"});
    auto& master = *everyone[0];
    auto& other = *everyone[1];
    drawQuestion(master);
    sendQuestion(master, everyone);
    answer(master, "第一版");
    answer(other, "好");
    ASSERT_TRUE(waitReadyMarks(master, {true, true}));

    master.call([](Driver& d) {
        d.tap("RoomCanvas/EdittorAnswerButton");
        EXPECT_TRUE(d.shown("RoomCanvas/AnswerNowCanvas"));
        EXPECT_EQ(d.label("RoomCanvas/AnswerNowCanvas/AnsweringInput"), "第一版") << "the answer comes back to edit";
    });
    // Nothing has been typed since the edit button was tapped: opening the answer for editing is
    // enough to withdraw readiness, whether or not the text changes.
    ASSERT_TRUE(waitReadyMarks(master, {false, true}));
    EXPECT_TRUE(waitReadyMarks(other, {false, true})) << "every card shows the master not ready again";
    nextCheck(master);
    EXPECT_FALSE(master.call([](Driver& d) { return d.shown("RoomCanvas/OpeningWarning"); }));

    master.call([](Driver& d) {
        // Typing replaces the text that came back instead of adding to it, as the revealed 第二版
        // confirms.
        d.type("RoomCanvas/AnswerNowCanvas/AnsweringInput", "第二版");
        d.tap("RoomCanvas/AnswerNowCanvas/FinishButton");
    });
    ASSERT_TRUE(waitReadyMarks(master, {true, true}));
    nextCheck(master);
    openReveal(everyone);
    EXPECT_EQ(other.call([](Driver& d) { return d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"); }), "阿明 : 第二版");
}

// An empty answer is refused as when answering alone, and a player who does not answer this
// question is revealed as not having answered, never with his answer to the last one.
TEST_F(RoundTest, AnEmptyAnswerIsRefusedAndSilenceIsNotTheLastAnswer) {
    auto everyone = seat({"阿明", "小红"}, RoomChoice{.name = "沉默"});
    auto& master = *everyone[0];
    auto& quiet = *everyone[1];
    drawQuestion(master);
    sendQuestion(master, everyone);
    // Goes through the normal steps with no text. The refusal must leave 小红 without an edit button
    // and with nothing published.
    answer(quiet, "");
    EXPECT_TRUE(waitLabel(quiet, "Notices/Warning/WarningText", "回答不能为空"));
    quiet.call([](Driver& d) {
        EXPECT_FALSE(d.shown("RoomCanvas/EdittorAnswerButton"));
        EXPECT_EQ(publishedAnswer(d, 1), "");
        d.tap("Notices/Warning/CloseButton");
    });
    // This answer is the one that must not reappear when she stays silent in the second round.
    answer(quiet, "第一题的答案");
    answer(master, "一");
    ASSERT_TRUE(waitReadyMarks(master, {true, true}));
    nextCheck(master);
    openReveal(everyone);

    master.call([](Driver& d) { d.tap("RoomCanvas/ShowAnswerCanvas/CloseButton"); });
    // Switched on only for the second question: 小红 will not answer it, so the forced reveal is
    // what ends the round.
    turnOnTimeLimit(master);
    drawQuestion(master);
    sendQuestion(master, everyone);
    answer(master, "二");
    // Checked before the clock moves, because the time-up step would publish her empty text and
    // hide a last answer that had not been cleared.
    ASSERT_TRUE(waitFor(master, [](Driver& d) { return publishedAnswer(d, 1).empty(); }))
        << "the new question clears the last answer";
    // The time-up step publishes what 小红 typed for this question (nothing), then the forced reveal.
    master.call([](Driver& d) { d.advance(Seconds(20)); });
    // The time-up step has to reach 小红 before the master's clock moves another 20 s, to the forced
    // reveal at 40 s.
    ASSERT_TRUE(waitLog(quiet, "时间到"));
    master.call([](Driver& d) { d.advance(Seconds(20)); });
    openReveal(everyone);
    // Slot 1 is tapped on both devices, so 小红's own view must show the same placeholder as the
    // master's.
    for (auto* device : everyone)
        device->call([](Driver& d) {
            d.tap(nameButton(1));
            EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "小红 : （未作答）");
        });
}

}  // namespace
}  // namespace qa::testing
