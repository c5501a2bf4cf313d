// The custom-event handler against a member that speaks the room protocol directly rather
// than through the game's controls: kicks and closes from anybody but the room's master are
// ignored, the master counts AddNumberEvent up and answers with ChangeNumberEvent to all, and
// codes nobody handles change nothing.

#include "tests/play/PlaySteps.h"

#include "app/MainControl.h"
#include "platform/core/RoomServiceError.h"
#include "platform/core/Task.h"
#include "platform/roomclient/RoomClient.h"
#include "platform/settings/Settings.h"
#include "protocol/RoomProtocol.h"

#include <boost/asio/executor_work_guard.hpp>

#include <chrono>
#include <thread>

namespace qa::testing {
namespace {

// A room member on the test's thread, with its own io_context polled in bounded loops.
class Stranger {
public:
    explicit Stranger(std::uint16_t port) {
        Settings game;
        client_ = std::make_unique<RoomClient>(
            io_, RoomClientSettings{game.appId, game.appKey, "stranger", false, protocol::gameVersion,
                                    "ws://127.0.0.1:" + std::to_string(port), std::nullopt, std::nullopt});
        events_ = client_->onEvent([this](std::uint8_t code, const PropertyMap& data, std::int32_t sender) {
            received.push_back({code, data, sender});
        });
    }
    RoomClient& client() { return *client_; }

    // 0 when the operation succeeded, else its error code; -1 when it never ended.
    int run(CallbackAwaitable<Done> operation) {
        // Shared with the coroutine: when pump gives up after its limit, an operation that ends
        // later still has a valid place to write its result.
        auto result = std::make_shared<std::optional<int>>();
        finish(std::move(operation), result);
        pump([&] { return result->has_value(); });
        return result->value_or(-1);
    }
    // Polls until done() holds and returns true, or returns false once the limit has passed. The
    // condition is tested first, so one that already holds returns true without polling.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            // poll() runs only the handlers that are ready and does not block, so the deadline is
            // looked at again after each 1 ms sleep.
            io_.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    struct Event {
        std::uint8_t code;
        PropertyMap data;
        std::int32_t sender;
    };
    std::vector<Event> received;  // the own events to all included
    // Keeps the order of arrival, so index n is that sender's event number n + 1 since this member
    // joined.
    std::vector<Event> from(std::int32_t sender) const {
        std::vector<Event> found;
        for (auto& e : received)
            if (e.sender == sender) found.push_back(e);
        return found;
    }

private:
    // Both parameters are taken by value: the coroutine keeps its own copies and can outlast the
    // run() call that started it. Only a RoomServiceError becomes a code.
    static Task finish(CallbackAwaitable<Done> operation, std::shared_ptr<std::optional<int>> result) {
        try {
            co_await operation;
            *result = 0;
        } catch (const RoomServiceError& e) {
            *result = e.code();
        }
    }

    // Declared before everything that uses it: members are destroyed in reverse order, so the
    // subscription goes first, then the client, and the context last.
    boost::asio::io_context io_;
    // Without this guard a poll that finds no work left would stop the context, and later polls
    // would run nothing until a restart.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
    std::unique_ptr<RoomClient> client_;
    Subscription events_;
};

class EventsTest : public PlayFixture {};

TEST_F(EventsTest, OnlyTheMasterKicksOrClosesAndTheMasterCountsUp) {
    auto& master = player("阿明");
    createRoom(master, RoomChoice{.name = "事件"});
    Stranger stranger(serverPort());
    ASSERT_EQ(stranger.run(stranger.client().connect()), 0);
    ASSERT_EQ(stranger.run(stranger.client().joinRoom("事件")), 0);
    ASSERT_TRUE(stranger.pump([&] { return !stranger.received.empty(); })) << "the master's question state";
    EXPECT_EQ(stranger.received[0].code, protocol::SendTitleEvent);
    EXPECT_EQ(stranger.received[0].data.getString(protocol::payload::NowQuestion), "请等待抽取新题");

    auto masterActor = stranger.client().currentRoom()->masterActorId;
    PropertyMap filler{{protocol::payload::skillId, protocol::skillIdFiller}};
    std::vector<std::int32_t> toMaster{masterActor};
    EXPECT_EQ(stranger.run(stranger.client().sendEvent(protocol::KickEvent, filler, toMaster)), 0);
    EXPECT_EQ(stranger.run(stranger.client().sendEvent(protocol::CloseRoomEvent, filler, ReceiverGroup::All)), 0);
    EXPECT_EQ(stranger.run(stranger.client().sendEvent(protocol::ChangeNumberEvent, filler, ReceiverGroup::All)), 0);
    EXPECT_EQ(stranger.run(stranger.client().sendEvent(9, filler, ReceiverGroup::All)), 0);

    // "skillId" is read as text and ignored: a text that is no number still counts.
    PropertyMap wordy{{protocol::payload::skillId, std::string("abc")}};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            stranger.run(stranger.client().sendEvent(protocol::AddNumberEvent, wordy, ReceiverGroup::MasterClient)), 0);
    ASSERT_TRUE(stranger.pump([&] { return stranger.from(masterActor).size() >= 3; }));
    auto answers = stranger.from(masterActor);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(answers[1 + i].code, protocol::ChangeNumberEvent);
        EXPECT_EQ(answers[1 + i].data.getString(protocol::payload::skillId), std::to_string(i + 1));
    }

    master.call([](Driver& d) {
        EXPECT_TRUE(d.shown("RoomCanvas")) << "nobody but the master may send him away";
        EXPECT_FALSE(d.shown("Notices/KickWarning"));
        EXPECT_FALSE(d.shown("Notices/CloseRoomWarning"));
        EXPECT_EQ(d.label("RoomCanvas/Question"), "请等待抽取新题");
        EXPECT_EQ(MainControl::_instance->nowNumber, 2);
    });
    EXPECT_EQ(master.logCount("你被踢出房间了"), 0u);
    EXPECT_EQ(master.logCount("房间关闭"), 0u);
}

// What the question cycle puts on the wire, as any member reads it: each payload's keys in
// their order with their kinds, from the join through a question that the time limit ends.
TEST_F(EventsTest, TheQuestionEventsCarryTheirPayloadsInOrder) {
    auto& master = player("阿明");
    createRoom(master, RoomChoice{.name = "报文"});
    turnOnTimeLimit(master);
    Stranger stranger(serverPort());
    ASSERT_EQ(stranger.run(stranger.client().connect()), 0);
    ASSERT_EQ(stranger.run(stranger.client().joinRoom("报文")), 0);
    auto masterActor = stranger.client().currentRoom()->masterActorId;
    auto nextFromMaster = [&](std::size_t count) {
        EXPECT_TRUE(stranger.pump([&] { return stranger.from(masterActor).size() >= count; })) << count;
        auto events = stranger.from(masterActor);
        return events.size() >= count ? events[count - 1] : Stranger::Event{};
    };
    auto state = [](bool answering, std::string question, std::string key) {
        return PropertyMap{{"IsAnswering", answering}, {"NowQuestion", question}, {"NowQuestionIndexInseve", key}};
    };

    auto title = nextFromMaster(1);
    EXPECT_EQ(title.code, protocol::SendTitleEvent);
    EXPECT_EQ(title.data, state(false, "请等待抽取新题", ""));

    auto drawn = drawQuestion(master);
    master.call([](Driver& d) { d.tap("RoomCanvas/GetQuestionCanvasShow/ConfirmButton"); });
    auto begin = nextFromMaster(2);
    EXPECT_EQ(begin.code, protocol::BeginAnswerEvent);
    auto key = begin.data.getString("NowQuestionIndexInseve");
    EXPECT_FALSE(key.empty());
    auto timed = state(true, drawn, key);
    timed.set("TimeLeftMs", 20000);  // the master's clock, which every device counts down by
    EXPECT_EQ(begin.data, timed);

    master.call([](Driver& d) { d.advance(Seconds(20)); });
    auto saveNow = nextFromMaster(3);
    EXPECT_EQ(saveNow.code, protocol::SaveNowEvent);
    EXPECT_EQ(saveNow.data, (PropertyMap{{"skillId", 123}}));

    master.call([](Driver& d) { d.advance(Seconds(20)); });
    auto allReady = nextFromMaster(4);
    EXPECT_EQ(allReady.code, protocol::AllReadyEvent);
    EXPECT_EQ(allReady.data, state(false, "请等待抽取题目", ""));
}

}  // namespace
}  // namespace qa::testing
