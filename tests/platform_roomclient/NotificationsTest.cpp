#include "RoomFixture.h"

#include <map>

namespace qa::test {
namespace {

using RoomClientNotifications = RoomFixture;

TEST_F(RoomClientNotifications, TheMirrorChangesBeforeTheHandlersRun) {
    RoomClient& master = inRoom("4711", "abc");
    std::vector<std::string> seen;
    auto joined = master.onPlayerJoined([&](const RoomPlayer& p) {
        seen.push_back("joined " + p.userId + " of " + std::to_string(master.currentRoom()->players.size()));
    });
    auto left = master.onPlayerLeft([&](const RoomPlayer& p) {
        seen.push_back("left " + p.userId + " " + p.properties.getString("name") + " of " +
                       std::to_string(master.currentRoom()->players.size()));
    });
    auto playerProps = master.onPlayerPropertiesChanged([&](const RoomPlayer& p, const PropertyMap& changed) {
        const auto* mirrored = master.currentRoom()->findPlayer(p.actorId);
        seen.push_back("player " + p.userId + " " + std::to_string(changed.size()) + " ready " +
                       std::to_string(mirrored->properties.getBool("ready")));
    });
    auto roomProps = master.onRoomPropertiesChanged([&](const PropertyMap& changed) {
        seen.push_back("room " + std::to_string(changed.size()) + " TimeLimit " +
                       std::to_string(master.currentRoom()->properties.getBool("TimeLimit")));
    });

    RoomClient& guest = inRoom("815", "abc");
    ASSERT_TRUE(pump([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.back(), "joined 815 of 2");
    const std::int32_t guestActor = guest.currentRoom()->ownActorId;
    ASSERT_NE(master.currentRoom()->findPlayer(guestActor), nullptr);

    const PropertyMap profile{{"name", "Li"}, {"sex", 2}, {"ready", false}, {"Answer", ""}};
    ASSERT_EQ(run(guest.setPlayerProperties(profile)), 0);
    ASSERT_TRUE(pump([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), "player 815 4 ready 0");
    ASSERT_EQ(run(guest.setPlayerProperties({{"ready", true}, {"Answer", "蓝色"}})), 0);
    ASSERT_TRUE(pump([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.back(), "player 815 2 ready 1");
    // A partial write replaces only its keys, in place.
    const PropertyMap merged{{"name", "Li"}, {"sex", 2}, {"ready", true}, {"Answer", "蓝色"}};
    EXPECT_EQ(master.currentRoom()->findPlayer(guestActor)->properties, merged);
    // The writer's own mirror follows its own notification too.
    ASSERT_TRUE(pump([&] { return guest.currentRoom()->findPlayer(guestActor)->properties == merged; }));

    std::vector<PropertyMap> guestSaw;
    auto guestRoomProps =
        guest.onRoomPropertiesChanged([&](const PropertyMap& changed) { guestSaw.push_back(changed); });
    ASSERT_EQ(run(master.setRoomProperties({{"TimeLimit", true}, {"Open", false}})), 0);
    ASSERT_TRUE(pump([&] { return seen.size() == 4 && guestSaw.size() == 1; }));
    EXPECT_EQ(seen.back(), "room 2 TimeLimit 1");
    EXPECT_EQ(guestSaw[0], (PropertyMap{{"TimeLimit", true}, {"Open", false}}));
    EXPECT_FALSE(guest.currentRoom()->properties.getBool("Open"));

    ASSERT_EQ(run(guest.leaveRoom()), 0);
    ASSERT_TRUE(pump([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen.back(), "left 815 Li of 1");
    EXPECT_EQ(master.currentRoom()->findPlayer(guestActor), nullptr);
}

TEST_F(RoomClientNotifications, ALaterSubscriptionReplacesTheEarlierAndHandlersMayCallTheClient) {
    RoomClient& master = inRoom("4711", "abc");
    int earlier = 0;
    int later = 0;
    Subscription onJoin = master.onPlayerJoined([&](const RoomPlayer&) { ++earlier; });
    // A new entry into the room replaces the handlers, as the room screen does on each showing.
    onJoin = master.onPlayerJoined([&](const RoomPlayer& p) {
        ++later;
        start(master.sendEvent(7, {{"IsAnswering", false}, {"NowQuestion", "请等待抽取新题"}}, {p.actorId}));
    });

    std::vector<std::pair<int, std::int32_t>> received;
    RoomClient& guest = client("815");
    auto events = guest.onEvent([&](std::uint8_t code, const PropertyMap& payload, std::int32_t sender) {
        EXPECT_EQ(payload.getString("NowQuestion"), "请等待抽取新题");
        received.emplace_back(code, sender);
    });
    ASSERT_EQ(run(guest.connect()), 0);
    ASSERT_EQ(run(guest.joinRoom("abc")), 0);
    ASSERT_TRUE(pump([&] { return received.size() == 1; }));
    EXPECT_EQ(earlier, 0);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(received[0], std::make_pair(7, master.currentRoom()->ownActorId));

    onJoin.reset();
    RoomClient& third = inRoom("3", "abc");
    ASSERT_TRUE(pump([&] { return master.currentRoom()->players.size() == 3; }));
    EXPECT_EQ(later, 1);
    EXPECT_NE(third.currentRoom(), nullptr);
}

TEST_F(RoomClientNotifications, AFailingHandlerDoesNotStopTheNextNotifications) {
    RoomClient& master = inRoom("4711", "abc");
    std::vector<bool> seen;
    auto failing = master.onRoomPropertiesChanged([&](const PropertyMap& changed) {
        seen.push_back(changed.getBool("TimeLimit"));
        if (seen.size() == 1) throw std::runtime_error("a broken screen");
    });
    ASSERT_EQ(run(master.setRoomProperties({{"TimeLimit", true}})), 0);
    ASSERT_EQ(run(master.setRoomProperties({{"TimeLimit", false}})), 0);
    ASSERT_TRUE(pump([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(master.isConnected());
    EXPECT_FALSE(master.currentRoom()->properties.getBool("TimeLimit"));
}

TEST_F(RoomClientNotifications, EventsReachTheirReceiversStampedWithTheSender) {
    RoomClient& a = inRoom("1", "abc");
    RoomClient& b = inRoom("2", "abc");
    RoomClient& c = inRoom("3", "abc");
    RoomClient* members[] = {&a, &b, &c};
    std::map<RoomClient*, std::vector<std::pair<int, std::int32_t>>> got;
    std::vector<Subscription> subscriptions;
    const PropertyMap payload{{"IsAnswering", true}, {"NowQuestion", "你最喜欢的颜色?"}, {"skillId", 123}};
    for (RoomClient* member : members) {
        subscriptions.push_back(
            member->onEvent([&, member](std::uint8_t code, const PropertyMap& data, std::int32_t sender) {
                if (code != 99) {
                    EXPECT_EQ(data, payload);
                }
                got[member].emplace_back(code, sender);
            }));
    }
    auto actor = [](RoomClient& m) { return m.currentRoom()->ownActorId; };

    const struct {
        int line;
        RoomClient* sender;
        std::optional<ReceiverGroup> group;
        std::vector<RoomClient*> targets;
        std::vector<RoomClient*> receivers;
    } cases[] = {
        {__LINE__, &b, ReceiverGroup::Others, {}, {&a, &c}},   {__LINE__, &b, ReceiverGroup::All, {}, {&a, &b, &c}},
        {__LINE__, &c, ReceiverGroup::MasterClient, {}, {&a}}, {__LINE__, &a, std::nullopt, {&c}, {&c}},
        {__LINE__, &b, std::nullopt, {&b, &c, &c}, {&b, &c}},
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << e.line);
        got.clear();
        if (e.group) {
            ASSERT_EQ(run(e.sender->sendEvent(5, payload, *e.group)), 0);
        } else {
            std::vector<std::int32_t> ids;
            for (RoomClient* t : e.targets) ids.push_back(actor(*t));
            ASSERT_EQ(run(e.sender->sendEvent(5, payload, ids)), 0);
        }
        // Deliveries from one sender keep their order, so once everybody has the marker that
        // follows, every earlier event has arrived too.
        ASSERT_EQ(run(e.sender->sendEvent(99, {}, ReceiverGroup::All)), 0);
        ASSERT_TRUE(pump([&] { return got[&a].size() + got[&b].size() + got[&c].size() == e.receivers.size() + 3; }));
        for (RoomClient* member : members) {
            const bool receives = std::find(e.receivers.begin(), e.receivers.end(), member) != e.receivers.end();
            std::vector<std::pair<int, std::int32_t>> expected;
            if (receives) expected.emplace_back(5, actor(*e.sender));
            expected.emplace_back(99, actor(*e.sender));
            EXPECT_EQ(got[member], expected) << "member " << actor(*member);
        }
    }
}

}  // namespace
}  // namespace qa::test
