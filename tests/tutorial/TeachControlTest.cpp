// The tutorial on a game device: which page and which arrows are on screen after each turn.

#include "tests/game_support/GameFixture.h"

namespace qa::testing {
namespace {

void openTutorial(Driver& d) {
    d.tap("StartCanvas/TutorialButton");
    d.frames(1);  // the first frame of the tutorial resets it
}

// "page N" plus the arrows on screen.
std::string state(Driver& d) {
    std::string pages;
    for (int i = 0; i < 6; ++i)
        if (d.shown("TeachCanvas/Page (" + std::to_string(i) + ")")) pages += std::to_string(i);
    return "page " + pages + (d.shown("TeachCanvas/PreviousArrow") ? " <" : "") +
           (d.shown("TeachCanvas/NextArrow") ? " >" : "");
}

class Tutorial : public GameFixture {};

TEST_F(Tutorial, ArrowsTurnThePagesAndHideAtEachEnd) {
    addDevice().call([](Driver& d) {
        openTutorial(d);
        EXPECT_EQ(state(d), "page 0 >");
        struct Step {
            const char* arrow;
            const char* expected;
        } steps[] = {
            {"NextArrow", "page 1 < >"},     {"NextArrow", "page 2 < >"},     {"NextArrow", "page 3 < >"},
            {"NextArrow", "page 4 < >"},     {"NextArrow", "page 5 <"},       {"PreviousArrow", "page 4 < >"},
            {"PreviousArrow", "page 3 < >"}, {"PreviousArrow", "page 2 < >"}, {"PreviousArrow", "page 1 < >"},
            {"PreviousArrow", "page 0 >"},
        };
        for (auto& s : steps) {
            d.tap(std::string("TeachCanvas/") + s.arrow);
            EXPECT_EQ(state(d), s.expected) << "after " << s.arrow;
        }
    });
}

TEST_F(Tutorial, ReopeningReturnsToThePageLeft) {
    addDevice().call([](Driver& d) {
        openTutorial(d);
        d.tap("TeachCanvas/NextArrow");
        d.tap("TeachCanvas/NextArrow");
        d.tap("TeachCanvas/CloseButton");
        EXPECT_FALSE(d.shown("TeachCanvas"));
        openTutorial(d);
        EXPECT_EQ(state(d), "page 2 < >");
    });
}

}  // namespace
}  // namespace qa::testing
