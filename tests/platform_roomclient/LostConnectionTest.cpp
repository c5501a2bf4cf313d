#include "RoomFixture.h"

#include <thread>

namespace qa::test {
namespace {

class RoomClientLost : public RoomFixture {
protected:
    // The master of a room that holds lost places for two minutes, reaching the server through
    // a link the test can cut, watched by a second player connected directly.
    void SetUp() override {
        cutter.emplace(serverPort());
        auto settings = settingsFor("4711");
        settings.serverAddress = "ws://127.0.0.1:" + std::to_string(cutter->port());
        player = &client(settings);
        lostSubscription = player->onConnectionLost([this](const std::string&) { ++lost; });
        ASSERT_EQ(run(player->connect()), 0);
        RoomOptions options;
        options.playerTtl = std::chrono::seconds(120);
        options.fixedMaster = true;
        ASSERT_EQ(run(player->createRoom("abc", options)), 0);
        actor = player->currentRoom()->ownActorId;

        watcher = &inRoom("815", "abc");
        activitySubscription = watcher->onPlayerActivityChanged([this](const RoomPlayer& p) {
            activity.push_back((p.actorId == actor ? "player " : "other ") + std::string(p.active ? "on" : "off"));
        });
    }

    RoomClient* player = nullptr;
    RoomClient* watcher = nullptr;
    std::int32_t actor = 0;
    int lost = 0;
    std::vector<std::string> activity;
    Subscription lostSubscription, activitySubscription;
};

TEST_F(RoomClientLost, ACutIsReportedOnceAndFailsWhatWasPending) {
    // Cut before the client can notice: the request goes out on a dead link and is never answered.
    cutter->cut();
    auto pending = start(player->setPlayerProperties({{"ready", true}}));
    ASSERT_TRUE(pump([&] { return lost == 1 && pending->finished; }));
    ASSERT_TRUE(pending->error);
    EXPECT_EQ(pending->error->code(), client_error::connectionLost);
    EXPECT_FALSE(player->isConnected());
    // The last known room stays readable for the screens that react to the loss.
    ASSERT_NE(player->currentRoom(), nullptr);
    EXPECT_EQ(player->currentRoom()->name, "abc");
    EXPECT_EQ(run(player->setPlayerProperties({{"ready", true}})), client_error::notConnected);

    ASSERT_TRUE(pump([&] { return activity.size() == 1; }));
    EXPECT_EQ(activity[0], "player off");
    EXPECT_FALSE(watcher->currentRoom()->findPlayer(actor)->active);
    EXPECT_EQ(watcher->currentRoom()->masterActorId, actor) << "a fixed master keeps the role while away";
    settle();
    EXPECT_EQ(lost, 1);
}

TEST_F(RoomClientLost, RejoiningTakesTheHeldPlaceBackAndAnotherLossIsReportedAgain) {
    cutter->cut();
    ASSERT_TRUE(pump([&] { return lost == 1 && activity.size() == 1; }));

    ASSERT_EQ(run(player->reconnectAndRejoin()), 0);
    EXPECT_TRUE(player->isConnected());
    ASSERT_NE(player->currentRoom(), nullptr);
    EXPECT_EQ(player->currentRoom()->name, "abc");
    EXPECT_EQ(player->currentRoom()->ownActorId, actor);
    EXPECT_TRUE(player->currentRoom()->ownPlayerIsMaster());
    ASSERT_TRUE(pump([&] { return activity.size() == 2; }));
    EXPECT_EQ(activity[1], "player on");

    // Connected and in the room: the place is already active.
    EXPECT_EQ(run(player->reconnectAndRejoin()), 4202);
    ASSERT_EQ(run(player->leaveRoom()), 0);
    EXPECT_EQ(run(player->reconnectAndRejoin()), 4204);
    EXPECT_EQ(player->currentRoom(), nullptr);

    cutter->cut();
    ASSERT_TRUE(pump([&] { return lost == 2; }));
    settle();
    EXPECT_EQ(lost, 2);
}

TEST_F(RoomClientLost, AnExpiredPlaceCannotBeResumed) {
    std::vector<std::string> left;
    auto leftSubscription = watcher->onPlayerLeft([&](const RoomPlayer& p) { left.push_back(p.userId); });
    cutter->cut();
    ASSERT_TRUE(pump([&] { return lost == 1 && activity.size() == 1; }));
    advanceServerClock(std::chrono::seconds(121));
    ASSERT_TRUE(pump([&] { return left.size() == 1; }));
    EXPECT_EQ(left[0], "4711");
    EXPECT_EQ(run(player->reconnectAndRejoin()), 4105);
    EXPECT_FALSE(player->isConnected());
}

TEST_F(RoomClientLost, AStoppingServerRemovesThenDisconnectsOnce) {
    std::vector<int> removedCodes;
    auto removedSubscription = watcher->onRemoved([&](int code, const std::string&) { removedCodes.push_back(code); });
    int watcherLost = 0;
    auto watcherLostSubscription = watcher->onConnectionLost([&](const std::string&) {
        EXPECT_EQ(removedCodes.size(), 1u) << "removal comes before the loss";
        ++watcherLost;
    });
    std::thread stopper([this] { server().stop(); });
    const bool ended = pump([&] { return watcherLost == 1 && lost == 1; });
    stopper.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(removedCodes, std::vector<int>{1001});
    EXPECT_EQ(watcher->currentRoom(), nullptr);
    settle();
    EXPECT_EQ(watcherLost, 1);
    EXPECT_EQ(lost, 1);
}

TEST_F(RoomClientLost, DroppingAClientEndsEverythingQuietly) {
    int afterDrop = 0;
    auto dropper = watcher->onPlayerActivityChanged([&](const RoomPlayer&) { drop(*watcher); });
    auto second = watcher->onPlayerActivityChanged([&](const RoomPlayer&) { ++afterDrop; });
    // The fixture's activity handler runs, then the dropper, then nothing more.
    cutter->cut();
    ASSERT_TRUE(pump([&] { return activity.size() == 1; }));
    settle();
    EXPECT_EQ(afterDrop, 0);

    // Dropped with an operation in flight, or while its connection is being opened: the
    // operations never complete.
    RoomClient& busy = inRoom("7", "abc");
    auto pending = start(busy.setPlayerProperties({{"ready", true}}));
    drop(busy);
    RoomClient& opening = client("9");
    auto connecting = start(opening.connect());
    drop(opening);
    settle();
    EXPECT_FALSE(pending->finished);
    EXPECT_FALSE(connecting->finished);
}

}  // namespace
}  // namespace qa::test
