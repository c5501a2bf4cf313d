// Custom events: receiver groups, target lists, and the sender stamped by the server.

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

// Actor 2 sends one event per row, then all three clients are drained: one push if the row lists
// the actor, none otherwise. A drain ends on a ping's reply, so an empty result means nothing was
// sent, not that a push was late.
TEST(Events, ReachExactlyTheirReceiversWithTheRealSender) {
    struct Case {
        int line;
        const char* reason;
        Json addressing;
        std::vector<int> receivers;  // actor ids; actor 2 sends, actor 1 is master
    };
    // In {2, 2, 9} the repeated id gives a single push and the absent 9 is skipped. A list with
    // nobody present still succeeds, since every row goes through ok.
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
    // Actor ids follow the order of entry, so players[i] becomes actor i + 1, which the table and
    // the index below rely on.
    players[0]->ok("create", {{"name", "r"}});
    players[1]->ok("join", {{"name", "r"}});
    players[2]->ok("join", {{"name", "r"}});
    // Arrival pushes left unread would be counted as events in the first row.
    for (auto& p : players) {
        p->drain();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.reason);
        Json request{{"code", 5}, {"data", {{"IsAnswering", false}, {"skillId", 123}}}};
        request.update(c.addressing);
        players[1]->ok("event", request);
        for (int actor = 1; actor <= 3; ++actor) {
            auto pushes = players[static_cast<std::size_t>(actor - 1)]->drain();
            bool addressed = std::find(c.receivers.begin(), c.receivers.end(), actor) != c.receivers.end();
            ASSERT_EQ(pushes.size(), addressed ? 1u : 0u) << "actor " << actor;
            if (addressed) {
                // Comparing the whole object also shows that neither group nor targets is passed
                // on to the receiver.
                EXPECT_EQ(pushes[0], (Json{{"push", "event"},
                                           {"code", 5},
                                           {"data", {{"IsAnswering", false}, {"skillId", 123}}},
                                           {"sender", 2}}));
            }
        }
    }
}

TEST(Events, PipelinedSendersOnSeveralThreadsReachEveryMemberOnceAndInOrder) {
    Settings s = testSettings();
    s.threads = 3;
    RoomServer rs(s);
    constexpr int kMembers = 6;
    constexpr int kEvents = 50;
    std::vector<Player> players;
    for (int i = 0; i < kMembers; ++i) {
        players.push_back(rs.connect("p" + std::to_string(i)));
        players.back()->ok(i == 0 ? "create" : "join", {{"name", "r"}});
    }
    // Clears the arrival pushes, which carry no sender or n and would break the counting loop.
    for (auto& p : players) {
        p->drain();
    }
    // Every member sends all its events before anyone reads, so they cross on the threads.
    for (int n = 0; n < kEvents; ++n) {
        for (auto& p : players) {
            // sendText does not wait for the reply as call would, so requests pile up. The
            // hand-set ids 0 to 49 are what the replies are matched against below.
            p->sendText(Json{{"id", n}, {"op", "event"}, {"code", 1}, {"group", 1}, {"data", {{"n", n}}}}.dump());
        }
    }
    for (int receiver = 0; receiver < kMembers; ++receiver) {
        SCOPED_TRACE(testing::Message() << "receiver " << receiver);
        std::vector<int> next(kMembers + 1, 0);  // by sender actor id
        int replies = 0;
        int events = 0;
        // Replies and pushes may interleave freely, so the loop runs until it has both 50 replies
        // and 6 * 50 = 300 events; a lost one ends it through read's bounded wait.
        while (replies < kEvents || events < kMembers * kEvents) {
            auto m = players[static_cast<std::size_t>(receiver)]->read();
            ASSERT_TRUE(m) << replies << " replies, " << events << " events";
            if (m->contains("push")) {
                int sender = (*m)["sender"];
                // Order is checked per sender only: the first event from actor 4 must carry n = 0,
                // the next n = 1, whatever the others sent in between. A duplicate or a gap fails
                // here.
                ASSERT_EQ((*m)["data"]["n"], next[static_cast<std::size_t>(sender)]++) << "from actor " << sender;
                ++events;
            } else {
                ASSERT_EQ((*m)["id"], replies++);
            }
        }
        // Slot 0 stays 0 because actor ids start at 1; the six entries after it must match
        // kMembers.
        EXPECT_EQ(next, std::vector<int>({0, kEvents, kEvents, kEvents, kEvents, kEvents, kEvents}));
        EXPECT_TRUE(players[static_cast<std::size_t>(receiver)]->drain().empty());
    }
}

TEST(Events, AClientCannotSayWhoSentIt) {
    RoomServer rs;
    Player master = rs.connect("m");
    Player guest = rs.connect("g");
    master->ok("create", {{"name", "r"}});
    guest->ok("join", {{"name", "r"}});
    // A kick that claims to come from the master is refused whole, not delivered as his.
    EXPECT_EQ(guest->code("event", {{"code", 3}, {"targets", {1}}, {"sender", 1}}), 4002);
    guest->ok("event", {{"code", 3}, {"targets", {1}}, {"data", {{"sender", 1}}}});
    // push returns the oldest event, so if the refused request had been delivered it would turn up
    // here, without the data checked below.
    Json got = master->push("event");
    EXPECT_EQ(got["sender"], 2);
    EXPECT_EQ(got["data"]["sender"], 1);  // the payload is only payload
}

TEST(Events, NeedAnActivePlaceInARoom) {
    RoomServer rs;
    Player p = rs.connect("p");
    EXPECT_EQ(p->code("event", {{"code", 1}}), 4201);
    p->ok("create", {{"name", "r"}, {"options", {{"playerTtl", 60}}}});
    Player again = rs.resume(p);  // the place is held, not active, until rejoin
    EXPECT_EQ(again->code("event", {{"code", 1}, {"group", 1}}), 4201);
    again->ok("rejoin");
    again->ok("event", {{"code", 1}, {"group", 1}});
    // Group 1 includes the sender, so a lone player hears himself; the id 1 shows that rejoin gave
    // back the old place.
    EXPECT_EQ(again->push("event")["sender"], 1);
}

}  // namespace
}  // namespace qa::roomd::test
