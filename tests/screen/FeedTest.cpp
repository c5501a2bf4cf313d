// What the master tells a watching screen through the room's properties, and the reveal view's
// 上一个 / 下一个 that walk the screen through the answers.

#include "tests/play/PlaySteps.h"

#include "protocol/RoomProtocol.h"
#include "roomservice/Settings.h"
#include "tests/roomservice/TestClient.h"

namespace qa::testing {
namespace {

using roomd::test::Json;
using roomd::test::TestClient;

// A screen watching `room`, holding the room's properties as the pushes bring them.
class Screen {
public:
    Screen(std::uint16_t port, const std::string& room) : client_(port) {
        client_.ok("connect", {{"appId", roomd::kDefaultAppId},
                               {"appKey", roomd::kDefaultAppKey},
                               {"userId", "tv"},
                               {"gameVersion", "0.0.1"}});
        props_ = client_.ok("watch", {{"name", room}})["room"]["props"];
    }
    // Reads the pushes until the property `key` has `value`; false when it never comes.
    bool waitFor(const std::string& key, const Json& value) {
        while (!(props_.contains(key) && props_[key] == value)) {
            auto message = client_.read();
            if (!message) return false;
            if (message->value("push", "") == "roomPropsChanged") props_.update((*message)["changed"]);
        }
        return true;
    }
    const Json& props() const { return props_; }

private:
    TestClient client_;
    Json props_;
};

class FeedTest : public PlayFixture {};

constexpr const char* next = "RoomCanvas/ShowAnswerCanvas/ScreenNext";
constexpr const char* previous = "RoomCanvas/ShowAnswerCanvas/ScreenPrevious";

TEST_F(FeedTest, TheScreenFollowsTheQuestionAndTheMastersStepsThroughTheReveal) {
    auto everyone = seat({"阿明", "小红", "大卫"}, RoomChoice{.name = "周末"});
    auto& master = *everyone[0];
    Screen screen(serverPort(), "周末");
    ASSERT_TRUE(waitShown(master, "RoomCanvas/Header/ScreenMark"));

    auto drawn = drawQuestion(master);
    sendQuestion(master, everyone);
    ASSERT_TRUE(screen.waitFor(protocol::screen::Phase, protocol::screen::answering));
    ASSERT_TRUE(screen.waitFor(protocol::screen::Question, drawn));
    EXPECT_EQ(screen.props()[protocol::screen::RevealActor], 0);

    answer(*everyone[1], "喜欢下雨天");
    answer(*everyone[2], "想去看海");
    answer(master, "当一只猫");
    ASSERT_TRUE(waitReadyMarks(master, {true, true, true}));
    nextCheck(master);
    ASSERT_TRUE(screen.waitFor(protocol::screen::Phase, protocol::screen::reveal));
    ASSERT_TRUE(screen.waitFor(protocol::screen::RevealActor, 1));
    openReveal(everyone);

    EXPECT_TRUE(shown(master, next));
    EXPECT_TRUE(shown(master, previous));
    EXPECT_FALSE(shown(*everyone[1], next)) << "only the master walks the screen";
    // Forward to the end and one step past it, then back: the screen and the master's own view
    // move together, and the ends hold.
    const struct {
        const char* button;
        int actor;
        const char* answer;
    } steps[] = {
        {next, 2, "小红 : 喜欢下雨天"},     {next, 3, "大卫 : 想去看海"},     {next, 3, "大卫 : 想去看海"},
        {previous, 2, "小红 : 喜欢下雨天"}, {previous, 1, "阿明 : 当一只猫"}, {previous, 1, "阿明 : 当一只猫"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.button) + " to actor " + std::to_string(step.actor));
        master.call([&](Driver& d) { d.tap(step.button); });
        ASSERT_TRUE(screen.waitFor(protocol::screen::RevealActor, step.actor));
        ASSERT_TRUE(waitLabel(master, "RoomCanvas/ShowAnswerCanvas/ShowAnswer", step.answer));
    }
    // A guest's own reveal view is his to tap through.
    EXPECT_EQ(label(*everyone[1], "RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "阿明 : 当一只猫");
}

}  // namespace
}  // namespace qa::testing
