// The player's own record of personal answers from a room: the first answer to a personal
// question is stored under its question key and counted once, a different later answer is
// stored only when the player accepts the replacement (asked no longer once the answers are
// revealed), an answer stored before is offered when the question comes again, and answers to
// the other banks are not recorded.

#include "tests/play/PlaySteps.h"

#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "questions/Rows.h"

#include <algorithm>

namespace qa::testing {
namespace {

// The question key of a drawn personal question, found from its text.
std::string personalKey(const std::string& drawn) {
    auto text = drawn.substr(0, drawn.size() - personalSourceLine.size());
    auto rows = personalRows();
    auto it = std::find(rows.begin(), rows.end(), text);
    return it == rows.end() ? "<not a personal row>" : questionKey(personalKeyPrefix, it - rows.begin());
}

class AnsweringTest : public PlayFixture {
protected:
    GameDevice& aloneInRoom(const std::string& roomName, RoomChoice choice = {}) {
        auto& device = player("阿明");
        choice.name = roomName;
        createRoom(device, choice);
        return device;
    }
    // A personal question answered "原来的" and finished again as "新的": the replacement
    // question is open. Returns the question's key.
    static std::string askReplacement(GameDevice& device) {
        auto key = personalKey(drawQuestion(device));
        sendQuestion(device, {&device});
        answer(device, "原来的");
        finishWith(device, "新的");
        return key;
    }
    static void finishWith(GameDevice& device, const std::string& text, bool edit = true) {
        device.call([&](Driver& d) {
            if (edit) d.tap("RoomCanvas/EdittorAnswerButton");
            d.type("RoomCanvas/AnswerNowCanvas/AnsweringInput", text);
            d.tap("RoomCanvas/AnswerNowCanvas/FinishButton");
        });
    }
};

TEST_F(AnsweringTest, TheFirstPersonalAnswerIsStoredAndCountedOnce) {
    auto& device = aloneInRoom("收集");
    auto key = personalKey(drawQuestion(device));
    sendQuestion(device, {&device});
    ASSERT_FALSE(device.call([&](Driver&) { return Device::current().prefs().has(key); }));

    answer(device, "第一次");
    EXPECT_EQ(storedText(device, key), "第一次");
    EXPECT_EQ(storedInt(device, "CollectionNumber"), 1);
    EXPECT_EQ(device.logCount("Pers"), 1u);

    finishWith(device, "第一次");
    EXPECT_FALSE(device.call([](Driver& d) { return d.shown("RoomCanvas/RecoverWarning"); }))
        << "the same text again asks nothing";
    EXPECT_EQ(storedInt(device, "CollectionNumber"), 1) << "finishing again after editing counts nothing";

    finishWith(device, "改主意了");
    EXPECT_TRUE(device.call([](Driver& d) { return d.shown("RoomCanvas/RecoverWarning"); }));
    EXPECT_EQ(storedText(device, key), "第一次") << "nothing is replaced before the player agrees";
    device.call([](Driver& d) { d.tap("RoomCanvas/RecoverWarning/ConfirmButton"); });
    EXPECT_FALSE(device.call([](Driver& d) { return d.shown("RoomCanvas/RecoverWarning"); }));
    EXPECT_EQ(storedText(device, key), "改主意了");
    EXPECT_EQ(storedInt(device, "CollectionNumber"), 1) << "a replacement is not a new answer";
    EXPECT_EQ(device.logCount("recover"), 2u);
}

TEST_F(AnsweringTest, DecliningTheReplacementKeepsTheStoredAnswer) {
    auto& device = aloneInRoom("保留");
    auto key = askReplacement(device);
    device.call([](Driver& d) { d.tap("RoomCanvas/RecoverWarning/CloseButton"); });
    EXPECT_EQ(storedText(device, key), "原来的");
}

TEST_F(AnsweringTest, TheRevealTakesAnOpenReplacementQuestionAlong) {
    auto& device = aloneInRoom("揭晓");
    auto key = askReplacement(device);
    ASSERT_TRUE(device.call([](Driver& d) { return d.shown("RoomCanvas/RecoverWarning"); }));
    nextCheck(device);
    openReveal({&device});

    // Confirmed now, it would store the text under the key of no question (or of the next one).
    EXPECT_FALSE(device.call([](Driver& d) { return d.shown("RoomCanvas/RecoverWarning"); }));
    EXPECT_EQ(storedText(device, key), "原来的");
    EXPECT_FALSE(device.call([](Driver&) { return Device::current().prefs().has(""); }));
    EXPECT_EQ(storedInt(device, "CollectionNumber"), 1);
}

// Between the all-ready event and the reveal view the question is over but the replacement
// question is still on screen: confirming it then stores nothing, under no key.
TEST_F(AnsweringTest, AReplacementConfirmedAfterTheQuestionEndedStoresNothing) {
    auto& device = aloneInRoom("太迟");
    auto key = askReplacement(device);
    nextCheck(device);
    ASSERT_TRUE(waitShown(device, "RoomCanvas/OpeningWarning"));
    device.call([](Driver& d) {
        ASSERT_TRUE(d.shown("RoomCanvas/RecoverWarning"));
        d.tap("RoomCanvas/OpeningWarning/CloseButton");
        d.tap("RoomCanvas/RecoverWarning/ConfirmButton");
    });
    EXPECT_FALSE(device.call([](Driver&) { return Device::current().prefs().has(""); }));
    EXPECT_EQ(storedText(device, key), "原来的");
    EXPECT_EQ(device.logCount("recover"), 1u) << "only the first answer was recorded";
}

// A first personal answer in a room raises the count on the start screen and on the player's
// card on every device, not only at the next entry.
TEST_F(AnsweringTest, TheCountShowsOnEveryCardWhenItGrows) {
    auto everyone = seat({"阿明", "小红"}, RoomChoice{.name = "进度"});
    const auto total = std::to_string(personalRows().size());
    drawQuestion(*everyone[0]);
    sendQuestion(*everyone[0], everyone);
    answer(*everyone[1], "第一题");
    for (auto* device : everyone)
        EXPECT_TRUE(waitLabel(*device, cardPart(1, "Collection"), "1/" + total)) << "小红's card";
    EXPECT_EQ(label(*everyone[0], cardPart(0, "Collection")), "0/" + total);
    EXPECT_EQ(label(*everyone[1], "StartCanvas/CollectionShow"), "收集度: 1/" + total);
}

TEST_F(AnsweringTest, AnAnswerGivenBeforeIsOfferedAndCanBeUsed) {
    auto& device = player("阿明");
    // Every personal question answered before, alone or in an earlier room.
    device.call([](Driver&) {
        auto& prefs = Device::current().prefs();
        for (std::size_t i = 0; i < personalRows().size(); ++i)
            prefs.setString(questionKey(personalKeyPrefix, i), "以前的回答" + std::to_string(i));
        prefs.setInt("CollectionNumber", static_cast<std::int32_t>(personalRows().size()));
    });
    createRoom(device, RoomChoice{.name = "旧题"});
    auto key = personalKey(drawQuestion(device));
    sendQuestion(device, {&device});
    device.call([&](Driver& d) {
        d.tap("RoomCanvas/StartAnswerButton");
        EXPECT_TRUE(d.shown("RoomCanvas/HasAnswerWarning"));
        EXPECT_EQ(d.label("RoomCanvas/AnswerNowCanvas/AnsweringInput"), "");
        d.tap("RoomCanvas/HasAnswerWarning/ConfirmButton");
        EXPECT_FALSE(d.shown("RoomCanvas/HasAnswerWarning"));
        EXPECT_EQ(d.label("RoomCanvas/AnswerNowCanvas/AnsweringInput"),
                  "以前的回答" + key.substr(personalKeyPrefix.size()));
        d.tap("RoomCanvas/AnswerNowCanvas/FinishButton");
        EXPECT_FALSE(d.shown("RoomCanvas/RecoverWarning"));
    });
    EXPECT_EQ(storedInt(device, "CollectionNumber"), static_cast<int>(personalRows().size()));
}

TEST_F(AnsweringTest, AnswersToTheOtherBanksAreNotRecorded) {
    struct Case {
        int line;
        const char* room;
        bool couple;
        std::array<bool, 4> banks;
        const char* logLine;
    };
    const Case cases[] = {
        {__LINE__, "只有双人", false, {false, true, false, false}, "Coup"},
        {__LINE__, "只有婚姻", true, {false, false, true, false}, "Marr"},
        {__LINE__, "只有多人", false, {false, false, false, true}, "Part"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.room);
        auto& device = player("阿明");
        createRoom(device, RoomChoice{.name = c.room, .couple = c.couple, .banks = c.banks});
        drawQuestion(device);
        sendQuestion(device, {&device});
        answer(device, "随便说说");
        EXPECT_EQ(device.logCount(c.logLine), 1u);
        EXPECT_EQ(storedInt(device, "CollectionNumber"), 0);
        EXPECT_EQ(device.logCount("recover"), 0u);
    }
}

}  // namespace
}  // namespace qa::testing
