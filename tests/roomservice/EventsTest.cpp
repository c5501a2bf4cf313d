// Custom events: receiver groups, target lists, and the sender stamped by the server.

#include <algorithm>
#include <map>

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

TEST(Events, ReachExactlyTheirReceiversWithTheRealSender) {
    struct Case {
        int line;
        const char* reason;
        Json addressing;
        std::vector<int> receivers;  // actor ids; actor 2 sends, actor 1 is master
    };
    // Absent and repeated targets are no error: {2, 2, 9} reaches actor 2 once, and {9} reaches
    // nobody, yet the request still succeeds.
    const Case cases[] = {
        {__LINE__, "group 0: the others", {{"group", 0}}, {1, 3}},
        {__LINE__, "no group: the others", Json::object(), {1, 3}},
        {__LINE__, "group 1: all, the sender too", {{"group", 1}}, {1, 2, 3}},
        {__LINE__, "group 2: the master", {{"group", 2}}, {1}},
        {__LINE__, "one target", {{"targets", {3}}}, {3}},
        {__LINE__, "oneself, twice, and someone absent", {{"targets", {2, 2, 9}}}, {2}},
        {__LINE__, "only the absent", {{"targets", {9}}}, {}},
    };
    RoomServer rs;
    std::vector<Player> players;
    for (const char* id : {"a", "b", "c"}) {
        players.push_back(rs.connect(id));
    }
    // Actor ids follow the order of entry, so the creator is 1 and master, and the two joins must
    // stay in this order to give 2 and 3.
    players[0]->ok("create", {{"name", "r"}});
    players[1]->ok("join", {{"name", "r"}});
    players[2]->ok("join", {{"name", "r"}});
    // The joins have pushed notices to those already inside; they are cleared here, or the first
    // row would count them as events.
    for (auto& p : players) {
        p->drain();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.reason);
        Json request{{"code", 5}, {"data", {{"IsAnswering", false}, {"skillId", 123}}}};
        request.update(c.addressing);
        players[1]->ok("event", request);
        for (int actor = 1; actor <= 3; ++actor) {
            // Everyone is drained in every row, addressed or not, so a stray event fails the row
            // that caused it and not a later one.
            auto pushes = players[static_cast<std::size_t>(actor - 1)]->drain();
            bool addressed = std::find(c.receivers.begin(), c.receivers.end(), actor) != c.receivers.end();
            ASSERT_EQ(pushes.size(), addressed ? 1u : 0u) << "actor " << actor;
            if (addressed) {
                // The whole object is compared, so a field too many in the push fails as well as a
                // wrong one.
                EXPECT_EQ(pushes[0], (Json{{"push", "event"},
                                           {"code", 5},
                                           {"data", {{"IsAnswering", false}, {"skillId", 123}}},
                                           {"sender", 2}}));
            }
        }
    }
}

// Group 1 includes the sender, so each of the 6 members must read 6 * 50 = 300 events besides the
// 50 replies to its own requests. Replies and events may mix in any way; only the order within the
// replies and within each sender's events is fixed.
TEST(Events, PipelinedSendersOnSeveralThreadsReachEveryMemberOnceAndInOrder) {
    RoomServer rs(testSettings(3));
    constexpr int kMembers = 6;
    constexpr int kEvents = 50;
    std::vector<Player> players = rs.roomOf("r", kMembers);
    // Every member sends all its events before anyone reads, so they cross on the threads.
    for (int n = 0; n < kEvents; ++n) {
        for (auto& p : players) {
            p->sendText(Json{{"id", n}, {"op", "event"}, {"code", 1}, {"group", 1}, {"data", {{"n", n}}}}.dump());
        }
    }
    for (int receiver = 0; receiver < kMembers; ++receiver) {
        SCOPED_TRACE(testing::Message() << "receiver " << receiver);
        // Actor ids start at 1, so slot 0 stays unused and is the leading 0 in the comparison
        // after the loop.
        std::vector<int> next(kMembers + 1, 0);  // by sender actor id
        int replies = 0;
        int events = 0;
        while (replies < kEvents || events < kMembers * kEvents) {
            auto m = players[static_cast<std::size_t>(receiver)]->read();
            ASSERT_TRUE(m) << replies << " replies, " << events << " events";
            if (m->contains("push")) {
                int sender = (*m)["sender"];
                // A gap, a repeat and a swap all fail here: after 3 from one sender the slot holds
                // 4, and only 4 will do.
                ASSERT_EQ((*m)["data"]["n"], next[static_cast<std::size_t>(sender)]++) << "from actor " << sender;
                ++events;
            } else {
                ASSERT_EQ((*m)["id"], replies++);
            }
        }
        EXPECT_EQ(next, std::vector<int>({0, kEvents, kEvents, kEvents, kEvents, kEvents, kEvents}));
        // The loop stops at the expected counts, so a surplus copy of the last events would show
        // only here.
        EXPECT_TRUE(players[static_cast<std::size_t>(receiver)]->drain().empty());
    }
}

// Rooms on different threads run their events side by side, and a join or a leave waits for
// none of them to settle: what each member hears stays whole and in order, the newcomer
// included from the moment it is in.
TEST(Events, RoomsOnSeveralThreadsRunSideBySideWhileOthersJoinAndLeave) {
    RoomServer rs(testSettings(3));
    constexpr int kRooms = 3;
    constexpr int kMembers = 4;
    constexpr int kEvents = 60;
    std::vector<std::vector<Player>> rooms;
    for (int r = 0; r < kRooms; ++r) {
        rooms.push_back(rs.roomOf("room" + std::to_string(r), kMembers));
    }
    // With no group an event goes to the others only: a member gets replies for its own and events
    // from the 3 others. Nothing is read here, so the joins below arrive while the first half may
    // still be under way.
    auto flood = [&](int from, int to) {
        for (int n = from; n < to; ++n)
            for (auto& room : rooms)
                for (auto& p : room)
                    p->sendText(Json{{"id", n}, {"op", "event"}, {"code", 1}, {"data", {{"n", n}}}}.dump());
    };
    flood(0, kEvents / 2);
    std::vector<Player> newcomers;
    for (int r = 0; r < kRooms; ++r) {
        newcomers.push_back(rs.connect("new" + std::to_string(r)));
        newcomers.back()->ok("join", {{"name", "room" + std::to_string(r)}});
    }
    // The ids go on from 30 to 59, so the reader can count replies through both halves without a
    // break.
    flood(kEvents / 2, kEvents);
    for (auto& p : newcomers) p->ok("leave");

    for (int r = 0; r < kRooms; ++r) {
        for (int i = 0; i < kMembers; ++i) {
            SCOPED_TRACE(testing::Message() << "room " << r << " member " << i);
            auto& me = rooms[r][static_cast<std::size_t>(i)];
            std::map<int, int> next;  // by sender actor id
            int replies = 0;
            std::vector<Json> others;
            // The map gains a sender only with its first event, so its size must be checked too:
            // while it is empty, any_of finds nobody lagging. The loop ends at 60 replies and 60
            // events from each of 3 senders.
            while (replies < kEvents || next.size() < kMembers - 1 ||
                   std::any_of(next.begin(), next.end(), [](auto& e) { return e.second < kEvents; })) {
                auto m = me->read();
                ASSERT_TRUE(m) << replies << " replies";
                if (!m->contains("push")) {
                    ASSERT_EQ((*m)["id"], replies++);
                } else if ((*m)["push"] == "event") {
                    int sender = (*m)["sender"];
                    ASSERT_EQ((*m)["data"]["n"], next[sender]++) << "from actor " << sender;
                } else {
                    others.push_back(*m);
                }
            }
            // The newcomer's leaving may be announced after the last event, so what is left over
            // still counts towards the two notices.
            for (auto& m : me->drain()) {
                ASSERT_NE(m["push"], "event") << "one too many: " << m.dump();
                others.push_back(m);
            }
            ASSERT_EQ(others.size(), 2u) << "the newcomer's coming and going";
            EXPECT_EQ(others[0]["push"], "playerJoined");
            EXPECT_EQ(others[1]["push"], "playerLeft");
        }
        // What the newcomer heard from each sender is one unbroken run.
        std::map<int, int> last;
        for (auto& m : newcomers[static_cast<std::size_t>(r)]->drain()) {
            if (m["push"] != "event") continue;
            int sender = m["sender"];
            int n = m["data"]["n"];
            if (last.count(sender)) {
                EXPECT_EQ(n, last[sender] + 1) << "room " << r << " from actor " << sender;
            }
            last[sender] = n;
        }
    }
}

TEST(Events, AClientCannotSayWhoSentIt) {
    RoomServer rs;
    Player master = rs.connect("m");
    Player guest = rs.connect("g");
    master->ok("create", {{"name", "r"}});
    // A sender beside the code is an unknown field and fails the request; the same name inside
    // data is passed on untouched, while the push carries the sender's real actor id, 2.
    guest->ok("join", {{"name", "r"}});
    // A kick that claims to come from the master is refused whole, not delivered as his.
    EXPECT_EQ(guest->code("event", {{"code", 3}, {"targets", {1}}, {"sender", 1}}), 4002);
    guest->ok("event", {{"code", 3}, {"targets", {1}}, {"data", {{"sender", 1}}}});
    Json got = master->push("event");
    EXPECT_EQ(got["sender"], 2);
    EXPECT_EQ(got["data"]["sender"], 1);  // the payload is only payload
}

TEST(Events, NeedAnActivePlaceInARoom) {
    RoomServer rs;
    Player p = rs.connect("p");
    EXPECT_EQ(p->code("event", {{"code", 1}}), 4201);
    // The playerTtl keeps the place when the connection changes; the rejoin below needs it to
    // still be there.
    p->ok("create", {{"name", "r"}, {"options", {{"playerTtl", 60}}}});
    Player again = rs.resume(p);  // the place is held, not active, until rejoin
    EXPECT_EQ(again->code("event", {{"code", 1}, {"group", 1}}), 4201);
    again->ok("rejoin");
    again->ok("event", {{"code", 1}, {"group", 1}});
    // The actor id is still 1 after the rejoin, and group 1 lets the only member hear its own
    // event.
    EXPECT_EQ(again->push("event")["sender"], 1);
}

}  // namespace
}  // namespace qa::roomd::test
