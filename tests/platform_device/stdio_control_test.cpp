/*
 * Checks the text-command control of a device: how a line is split into words, and what each
 * command answers. Most commands answer at once through the return value of execute(). A wait
 * returns nothing at first, and its answer is written to the output stream by a later pump().
 */
#include "TestScene.h"

#include "platform/device/StdioControl.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qa::test {
namespace {

TEST(SplitCommand, QuotedWordsFollowJsonRules) {
    std::string error;
    // The double space yields no empty word, and the escapes inside quotes are decoded. An
    // unclosed quote and the unknown escape \q are both refused.
    auto words = splitCommand(R"x(tap "Room/PeopleCard (3)"  plain "a\"b\n")x", error);
    ASSERT_TRUE(words);
    EXPECT_EQ(*words, (std::vector<std::string>{"tap", "Room/PeopleCard (3)", "plain", "a\"b\n"}));
    EXPECT_FALSE(splitCommand(R"(tap "open)", error));
    EXPECT_FALSE(splitCommand(R"(tap "\q")", error));
}

class Control : public ::testing::Test {
protected:
    void SetUp() override { loadCounterScene(device); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir = freshFolder("stdio");
    // Declared after dir and before control, because members are built in order and each needs the
    // one before it.
    Device device{{dir, DeviceClock::Mode::Manual, 1, false, "s"}};
    std::istringstream in;
    std::ostringstream out;
    StdioControl control{device, in, out};
};

TEST_F(Control, AnswersEveryCommandWithOneLine) {
    struct Case {
        int line;
        const char* command;
        const char* answer;
    } cases[] = {
        {__LINE__, "shown Game/Panel", "ok false"},
        {__LINE__, "tap Game/AddButton", "ok"},
        {__LINE__, "shown Game/Panel", "ok true"},
        {__LINE__, "label Game/Panel/Text", "ok \"第1次\""},
        {__LINE__, R"(type "Game/Name Field" "你好")", "ok"},
        {__LINE__, R"(label "Game/Name Field")", "ok \"你好\""},
        {__LINE__, "advance 20", "ok"},
        {__LINE__, "frames 3", "ok"},
        {__LINE__, "jump Game", "error unknown command \"jump\""},
        {__LINE__, "tap", "error usage: tap PATH"},
        {__LINE__, "advance soon", "error usage: advance SECONDS"},
        {__LINE__, "toggle Game/AddButton maybe", "error usage: toggle PATH on|off"},
        {__LINE__, "tap Game/Missing", "error no object \"Game/Missing\""},
        {__LINE__, "", "error empty command"},
    };
    // The rows share one device and run in order: the panel answers false, the tap shows it, and
    // the next row then answers true.
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto answer = control.execute(c.command);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.answer);
    }
    EXPECT_EQ(Counter::_instance->taps, 1);  // the refused commands changed nothing
}

TEST_F(Control, WaitUntilShownAnswersWhenTheObjectAppearsOrTimesOut) {
    EXPECT_FALSE(control.execute("wait-until-shown Game/Panel 0.05"));
    control.pump();  // still waiting: nothing answered
    EXPECT_EQ(out.str(), "");
    // The limit of 0.05 s is 50 ms, so 80 ms of real sleep passes it. No command advances the
    // device's manual clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    control.pump();
    EXPECT_EQ(out.str(), "error timeout waiting for \"Game/Panel\"\n");
}

}  // namespace
}  // namespace qa::test
