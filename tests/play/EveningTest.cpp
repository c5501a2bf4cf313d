// A whole evening in one room, with the time limit on: the countdown runs the same on every
// device, a guest's network goes away for ten seconds and he comes back to his own card by
// himself, the master leaves in the middle of a round and the one who has been there longest
// takes over, his time limit reveals the open question, and he draws the next one.

#include "tests/play/PlaySteps.h"

namespace qa::testing {
namespace {

class EveningTest : public PlayFixture {};

const char* countdown = "RoomCanvas/RoomStatus/Countdown";

void advanceAll(const std::vector<GameDevice*>& devices, double seconds) {
    for (auto* device : devices) device->call([&](Driver& d) { d.advance(Seconds(seconds)); });
}

TEST_F(EveningTest, TheMasterLeavesAGuestDropsOutAndTheRoundsGoOn) {
    const std::vector<std::string> names{"阿明", "小红", "大卫"};
    auto& master = player("阿明");
    auto& next = player("小红");
    auto& guest = player("大卫", GameDeviceOptions{.cuttable = true});
    createRoom(master, RoomChoice{.name = "一整晚"});
    joinRoomByName(next, "一整晚");
    joinRoomByName(guest, "一整晚");
    std::vector<GameDevice*> everyone{&master, &next, &guest};
    for (auto* device : everyone) ASSERT_TRUE(settleCards(*device, names));
    turnOnTimeLimit(master);

    drawQuestion(master);
    sendQuestion(master, everyone);
    for (auto* device : everyone) EXPECT_EQ(label(*device, countdown), "20 秒");

    // The guest's network is gone for ten seconds; his device comes back on its own.
    cutConnection(guest, true);
    ASSERT_TRUE(waitShown(guest, "RoomCanvas/ReconnectingLine"));
    advanceAll(everyone, 10);
    cutConnection(guest, false);
    ASSERT_TRUE(waitFor(guest, [](Driver& d) {
        d.advance(Seconds(0.1));
        return !d.shown("RoomCanvas/ReconnectingLine");
    }));
    for (auto* device : everyone) EXPECT_TRUE(settleCards(*device, names)) << "no second card";
    EXPECT_TRUE(shown(guest, countdown)) << "back on his seat, he counts down with the others";
    answer(guest, "我又回来了");

    // The master leaves mid-round: 小红 takes over the room and its time limit.
    leaveRoom(master);
    std::vector<GameDevice*> staying{&next, &guest};
    for (auto* device : staying) ASSERT_TRUE(settleCards(*device, {"小红", "大卫"}));
    ASSERT_TRUE(waitShown(next, "RoomCanvas/Header/EditorButton"));
    advanceAll(staying, 10);
    for (auto* device : staying) EXPECT_TRUE(waitLabel(*device, countdown, "时间到"));
    EXPECT_TRUE(waitLog(next, "时间到")) << "the new master's time-up step reached the one still answering";
    advanceAll(staying, 20);
    openReveal(staying);
    guest.call([](Driver& d) {
        d.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton1");
        EXPECT_EQ(d.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "大卫 : 我又回来了");
    });

    ASSERT_TRUE(waitShown(next, "RoomCanvas/GetQuestionButton"));
    next.call([](Driver& d) { d.tap("RoomCanvas/ShowAnswerCanvas/CloseButton"); });
    EXPECT_FALSE(drawQuestion(next).empty());
    sendQuestion(next, staying);
    for (auto* device : staying)
        EXPECT_EQ(label(*device, countdown), "20 秒") << "the room's time limit times his questions";
}

}  // namespace
}  // namespace qa::testing
