// The master leaves without closing: the service passes the room to the member who has been in
// it longest, every device moves the crown and the controls, the new master's checks reveal the
// question that was open, and he draws the next one.

#include "tests/play/PlaySteps.h"

namespace qa::testing {
namespace {

class HandoverTest : public PlayFixture {};

const char* masterControls[] = {"RoomCanvas/Header/EditorButton", "RoomCanvas/MasterExitButton"};

TEST_F(HandoverTest, TheLongestMemberTakesOverMidRoundAndDrawsNext) {
    auto everyone = seat({"阿明", "小红", "大卫"}, RoomChoice{.name = "接力"});
    auto& next = *everyone[1];
    auto& third = *everyone[2];
    drawQuestion(*everyone[0]);
    sendQuestion(*everyone[0], everyone);
    answer(third, "想去看海");

    leaveRoom(*everyone[0]);
    std::vector<GameDevice*> staying{&next, &third};
    for (auto* device : staying) ASSERT_TRUE(settleCards(*device, {"小红", "大卫"}));
    ASSERT_TRUE(waitFor(next, [](Driver& d) { return d.shown(masterControls[0]); }));
    for (auto* device : staying)
        device->call([&](Driver& d) {
            SCOPED_TRACE(device == &next ? "new master" : "member");
            EXPECT_EQ(alpha(d, cardPart(0, "Crown")), 1.0f) << "the crown moved to 小红";
            EXPECT_EQ(alpha(d, cardPart(1, "Crown")), 0.0f);
            for (auto* control : masterControls) EXPECT_EQ(d.shown(control), device == &next) << control;
            EXPECT_FALSE(d.shown("RoomCanvas/GetQuestionButton")) << "the question is still open";
        });

    answer(next, "喜欢下雨天");
    ASSERT_TRUE(waitReadyMarks(next, {true, true}));
    nextCheck(next);
    openReveal(staying);
    third.call([](Driver& d) {
        EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "小红 : 喜欢下雨天");
        EXPECT_FALSE(d.shown("RoomCanvas/GetQuestionButton"));
    });

    ASSERT_TRUE(waitShown(next, "RoomCanvas/GetQuestionButton"));
    next.call([](Driver& d) { d.tap("RoomCanvas/ShowAnswerCanvas/CloseButton"); });
    EXPECT_FALSE(drawQuestion(next).empty());
    sendQuestion(next, staying);
    // The new master cannot kick himself either: the guard follows the role, not the creator.
    next.call([](Driver& d) {
        d.tap(card(0));
        d.tap("RoomCanvas/BigCard/KickButton");
        d.tap("RoomCanvas/KickWarning/ConfirmButton");
        EXPECT_TRUE(d.shown("RoomCanvas/KickRoomMasterWarning"));
    });
}

}  // namespace
}  // namespace qa::testing
