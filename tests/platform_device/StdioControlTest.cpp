/*
 * Checks the text protocol that drives a device: splitting a line into words, the answer to each
 * command, and commands that wait. Most tests hand a line to execute and compare the returned
 * answer. A command that has to wait returns nothing; its answer is written to the output stream
 * by a later pump. The last test feeds the input stream instead and follows a command from there
 * to the answer and the final quit.
 */
#include "TestScene.h"

#include "frontend/model/HitTest.h"
#include "platform/device/StdioControl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace qa::test {
namespace {

TEST(SplitCommand, QuotedWordsFollowJsonRules) {
    std::string error;
    // The raw string has its own delimiter because the quoted path ends in a parenthesis followed
    // by a quote. The double space must not produce an empty word, and the escaped n becomes a
    // real line break.
    auto words = splitCommand(R"x(tap "Room/PeopleCard (3)"  plain "a\"b\n")x", error);
    ASSERT_TRUE(words);
    EXPECT_EQ(*words, (std::vector<std::string>{"tap", "Room/PeopleCard (3)", "plain", "a\"b\n"}));
    // The first line lacks its closing quote; in the second, the escape is not one that JSON
    // knows.
    EXPECT_FALSE(splitCommand(R"(tap "open)", error));
    EXPECT_FALSE(splitCommand(R"(tap "\q")", error));
}

class Control : public ::testing::Test {
protected:
    void SetUp() override {
        loadCounterScene(device);
        // Commands from the input are held back until a frame has run, so these tests start beyond
        // that point.
        device.frame();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The order of these members matters: the device is built from dir, and the control refers to
    // the device and both streams, so it is built last and destroyed first.
    std::filesystem::path dir = freshFolder("stdio");
    Device device{{dir, DeviceClock::Mode::Manual, 1, false, "s"}};
    std::istringstream in;
    std::ostringstream out;
    StdioControl control{device, in, out, frontend::coverOf};
};

TEST_F(Control, AnswersEveryCommandWithOneLine) {
    // The cases share one device and run in order, so moving one can change another's answer. The
    // panel is hidden until the tap shows it, and the label reads one tap. The children answer
    // lists Panel for that reason, while Game/Cover, still hidden, is left out.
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
        {__LINE__, "advance soon", "error SECONDS must be a number from 0 to 1000000 (got \"soon\")"},
        {__LINE__, "toggled Game/Switch", "ok true"},
        {__LINE__, "toggled Game/AddButton", "error \"Game/AddButton\" is not a toggle"},
        {__LINE__, "colour Game/Switch", "ok 255 0 0 128"},
        {__LINE__, "colour Game/AddButton", "error \"Game/AddButton\" is not an image"},
        {__LINE__, "opacity Game/Cover", "ok 0.5"},
        {__LINE__, "opacity Game/AddButton", "ok 1"},
        {__LINE__, "children Game", R"(ok ["AddButton","Name Field","Switch","Panel"])"},
        {__LINE__, "children Game/Missing", "error no object \"Game/Missing\""},
        {__LINE__, "toggle Game/AddButton maybe", "error usage: toggle PATH on|off"},
        {__LINE__, "tap Game/Missing", "error no object \"Game/Missing\""},
        {__LINE__, "", "error empty command"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto answer = control.execute(c.command);
        // Stops the test when there is no immediate answer, because the next line reads it.
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.answer);
    }
    EXPECT_EQ(Counter::_instance->taps, 1);  // the refused commands changed nothing
}

// A number that is not finite, too large for the nanosecond clock, or not whole where a count
// is asked for is refused before it reaches the device; the clock still works afterwards.
TEST_F(Control, RefusesNumbersOutsideTheirRange) {
    // 1e10 seconds would be 1e19 nanoseconds, more than a signed 64-bit count can hold (about
    // 9.2e18), while 10000000 would fit but exceeds the allowed 1000000. Counts are stricter about
    // form: 1e3 is a whole number, yet frames refuses it.
    const char* refused[] = {
        "advance nan",
        "advance inf",
        "advance -inf",
        "advance 1e300",
        "advance 1e10",
        "advance 10000000",
        "advance -1",
        "advance 0x10",
        "frames 0.5",
        "frames nan",
        "frames -1",
        "frames 100001",
        "frames 1e3",
        "choose Game/AddButton 2.9",
        "choose Game/AddButton -1",
        "choose Game/AddButton 99999999999",
        "wait-until-shown Game/Panel nan",
        "wait-until-shown Game/Panel inf",
        "wait-until-shown Game/Panel 3601",
        "wait-until-label Game/Panel/Text x nan",
    };
    for (auto* command : refused) {
        SCOPED_TRACE(command);
        auto answer = control.execute(command);
        ASSERT_TRUE(answer);
        // Only the start is compared, as the wording differs from command to command.
        EXPECT_TRUE(answer->starts_with("error ")) << *answer;
    }
    auto before = device.clock().now();
    EXPECT_EQ(control.execute("advance 1.5"), "ok");
    // The fraction is kept: 1.5 seconds move the clock by exactly 1500 ms.
    EXPECT_EQ(device.clock().now() - before, std::chrono::milliseconds(1500));
    // Zero belongs to the range, unlike -1 above.
    EXPECT_EQ(control.execute("frames 0"), "ok");
}

TEST_F(Control, RefusesActionsOnAControlUnderAShownCover) {
    // Shown through the scene and not by a command, so the commands below meet a cover that is
    // already there.
    device.scene().require("Game/Cover").setShown(true);
    for (auto* command :
         {"tap Game/AddButton", "type \"Game/Name Field\" x", "toggle Game/Switch off", "tap Game/Switch"}) {
        SCOPED_TRACE(command);
        auto answer = control.execute(command);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->starts_with("error ")) << *answer;
        // The answer has to name the covering object; a refusal for another reason would not do.
        EXPECT_NE(answer->find("is covered by \"Game/Cover\""), std::string::npos) << *answer;
    }
    EXPECT_EQ(Counter::_instance->taps, 0);
    // Neither the toggle command nor the tap got through, so the switch is still on.
    EXPECT_TRUE(device.scene().require("Game/Switch").toggle->isOn());
    EXPECT_EQ(control.execute("label \"Game/Name Field\""), "ok \"\"");  // reading is not an action
    device.scene().require("Game/Cover").setShown(false);
    EXPECT_EQ(control.execute("tap Game/AddButton"), "ok");
}

TEST_F(Control, WaitUntilLabelAnswersOnceTheTextMatches) {
    EXPECT_EQ(control.execute("wait-until-label Game/Panel/Text \"\" 1"), "ok");  // already true
    EXPECT_EQ(control.execute("wait-until-label Game/AddButton x 1"), "error \"Game/AddButton\" has no text");
    // An empty result means that the command is waiting; its answer will come from a pump.
    EXPECT_FALSE(control.execute("wait-until-label Game/Panel/Text 第1次 5"));
    control.pump();
    EXPECT_EQ(out.str(), "");
    // Changes the text directly, since no command is involved in what the wait is looking for.
    Counter::_instance->Add();
    control.pump();
    EXPECT_EQ(out.str(), "ok\n");

    EXPECT_FALSE(control.execute("wait-until-label Game/Panel/Text 第9次 0.05"));
    // The device's clock is manual and nobody moves it, so the timeout of 0.05 seconds has to run
    // in real time; 80 ms is comfortably past it.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    control.pump();
    // The stream keeps everything written so far, so the ok of the first wait still stands in
    // front.
    EXPECT_EQ(out.str(), "ok\nerror timeout waiting for \"Game/Panel/Text\" to read \"第9次\" (it reads \"第1次\")\n");
}

TEST_F(Control, WaitUntilShownAnswersWhenTheObjectAppearsOrTimesOut) {
    // Nothing shows the panel in this test, so the wait can only end by its timeout.
    EXPECT_FALSE(control.execute("wait-until-shown Game/Panel 0.05"));
    control.pump();  // still waiting: nothing answered
    EXPECT_EQ(out.str(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    control.pump();
    EXPECT_EQ(out.str(), "error timeout waiting for \"Game/Panel\"\n");
}

// Commands wait for the first frame, as a player's first tap waits for the first drawn screen;
// the end of input, too, quits only after the commands before it have run.
TEST(ControlBeforeTheFirstFrame, TakesNoCommandUntilTheFirstFrameHasRun) {
    auto dir = freshFolder("stdio-first");
    {
        Device device{{dir, DeviceClock::Mode::Manual, 1, false, "s"}};
        loadCounterScene(device);
        // One command and then the end of input, so the same stream later leads to the quit as
        // well.
        std::istringstream in("tap Game/AddButton\n");
        std::ostringstream out;
        StdioControl control{device, in, out, frontend::coverOf};
        // The reader thread takes the line at once; pumping for a while gives it every chance.
        for (int i = 0; i < 50; ++i) {
            control.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(Counter::_instance->taps, 0);
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(device.quitRequested());
        device.frame();
        // Waits for the quit and not for the tap, because the quit comes last. The bound of 2500
        // rounds, at least 5 seconds, turns a missing quit into a failed check instead of an
        // endless loop.
        for (int i = 0; i < 2500 && !device.quitRequested(); ++i) {
            control.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(Counter::_instance->taps, 1);
        // A single line: the tap is answered, while the end of input writes nothing.
        EXPECT_EQ(out.str(), "ok\n");
        EXPECT_TRUE(device.quitRequested());
    }
    // Done after the block, when the control and the device that used the folder are gone.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qa::test
