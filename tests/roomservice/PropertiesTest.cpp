// Room and player properties: partial merges, kinds kept, who hears of them, who may write.

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

struct TwoInARoom : testing::Test {
    void SetUp() override {
        master->ok("create", {{"name", "r"}, {"options", gameOptions()}});
        guest->ok("join", {{"name", "r"}});
        master->drain();
    }
    RoomServer rs;
    Player master = rs.connect("m");
    Player guest = rs.connect("g");
};

TEST_F(TwoInARoom, RoomPropertiesMergeAndReachEveryMemberWriterIncluded) {
    Json changes{{"TimeLimit", true}, {"PersonalBank", false}};
    Json reply = master->call("setRoomProps", {{"props", changes}});
    EXPECT_EQ(reply["ok"], true);
    Json expected{{"push", "roomPropsChanged"}, {"changed", changes}};
    // The writer gets his reply first, then the push like everybody else.
    EXPECT_EQ(master->drain(), std::vector<Json>{expected});
    EXPECT_EQ(guest->drain(), std::vector<Json>{expected});

    // Keys not written keep their values and their places; new keys come last.
    Player late = rs.connect("late");
    Json props = late->ok("join", {{"name", "r"}})["room"]["props"];
    Json want = gameOptions()["props"];
    want["PersonalBank"] = false;
    want["TimeLimit"] = true;
    EXPECT_EQ(props.dump(), want.dump());
}

TEST_F(TwoInARoom, PlayerPropertiesMergeIntoTheWritersOwnMap) {
    guest->ok("setPlayerProps", {{"props", {{"name", "Li"}, {"sex", 1}, {"ready", false}, {"Answer", ""}}}});
    guest->ok("setPlayerProps", {{"props", {{"ready", true}, {"Answer", "yes"}}}});
    for (Player* p : {&master, &guest}) {
        auto pushes = (*p)->drain();
        ASSERT_EQ(pushes.size(), 2u);
        EXPECT_EQ(
            pushes[1],
            (Json{{"push", "playerPropsChanged"}, {"actor", 2}, {"changed", {{"ready", true}, {"Answer", "yes"}}}}));
    }
    Player late = rs.connect("late");
    Json players = late->ok("join", {{"name", "r"}})["room"]["players"];
    EXPECT_EQ(players[0]["props"], Json::object());
    EXPECT_EQ(players[1]["props"], (Json{{"name", "Li"}, {"sex", 1}, {"ready", true}, {"Answer", "yes"}}));
}

TEST_F(TwoInARoom, ValuesKeepTheirKindEndToEnd) {
    Json values{{"b", false},           {"t", "true"},       {"zero", 0},
                {"min", -2147483648LL}, {"max", 2147483647}, {"digits", "123"}};
    master->ok("setRoomProps", {{"props", values}});
    guest->ok("event", {{"code", 6}, {"data", values}, {"group", 1}});
    Json changed = guest->push("roomPropsChanged")["changed"];
    Json data = master->push("event")["data"];
    for (const Json& got : {changed, data}) {
        EXPECT_TRUE(got["b"].is_boolean());
        EXPECT_TRUE(got["t"].is_string());
        EXPECT_TRUE(got["digits"].is_string());
        EXPECT_TRUE(got["zero"].is_number_integer());
        EXPECT_EQ(got.dump(), values.dump());
    }
}

TEST(MasterOnly, OnlyTheMasterChangesRoomPropertiesAndFlags) {
    struct Case {
        int line;
        const char* op;
        Json fields;
    };
    const Case writes[] = {
        {__LINE__, "setRoomProps", {{"props", {{"TimeLimit", true}}}}},
        {__LINE__, "setOpen", {{"value", false}}},
        {__LINE__, "setVisible", {{"value", false}}},
        {__LINE__, "setMaxPlayers", {{"value", 5}}},
    };
    for (bool masterOnly : {true, false}) {
        for (const auto& w : writes) {
            SCOPED_TRACE(testing::Message() << "line " << w.line << (masterOnly ? " master-only" : " free"));
            RoomServer rs;
            Player master = rs.connect("m");
            Player guest = rs.connect("g");
            master->ok("create", {{"name", "r"}, {"options", {{"masterOnly", masterOnly}}}});
            guest->ok("join", {{"name", "r"}});
            Json reply = guest->call(w.op, w.fields);
            if (masterOnly) {
                EXPECT_EQ(reply["code"], 4203);
                EXPECT_EQ(master->drain().size(), 1u);  // only guest's arrival: nothing changed
                master->ok(w.op, w.fields);
            } else {
                EXPECT_EQ(reply["ok"], true);
            }
            // Own player properties stay free for everybody.
            guest->ok("setPlayerProps", {{"props", {{"ready", true}}}});
        }
    }
}

// The room's size changes while it lives, never below the players it holds (an inactive place
// counts), and a join follows the new size.
TEST(RoomSize, ChangesButNeverBelowThePlayersHeld) {
    RoomServer rs;
    Player master = rs.connect("m");
    Player guest = rs.connect("g");
    master->ok("create", {{"name", "r"}, {"options", {{"maxPlayers", 2}}}});
    guest->ok("join", {{"name", "r"}});
    Player third = rs.connect("t");
    EXPECT_EQ(third->code("join", {{"name", "r"}}), 4302);
    EXPECT_EQ(master->code("setMaxPlayers", {{"value", 1}}), 4002);
    EXPECT_EQ(master->code("setMaxPlayers", {{"value", 0}}), 4002);
    master->ok("setMaxPlayers", {{"value", 3}});
    third->ok("join", {{"name", "r"}});
    EXPECT_EQ(master->code("setMaxPlayers", {{"value", 2}}), 4002);
}

TEST_F(TwoInARoom, MapsStopAtTheKeyLimitAcrossMerges) {
    Json many = Json::object();
    for (int i = 0; i < 64 - 7; ++i) {  // the room already holds 7 keys
        many["k" + std::to_string(i)] = i;
    }
    master->ok("setRoomProps", {{"props", many}});
    EXPECT_EQ(master->code("setRoomProps", {{"props", {{"one-too-many", 1}}}}), 4006);
    master->ok("setRoomProps", {{"props", {{"k0", -1}}}});  // rewriting a key adds none
}

// Five members with 64 player keys of 4,000 bytes each are within every per-map limit, but
// their room's snapshot would not fit a send queue: a sixth player's join, or a member's
// rejoin, could never be answered. The room's properties stop short of that instead.
TEST(RoomSize, ARoomNeverGrowsPastWhatAJoinerCanBeSent) {
    RoomServer rs;  // 1 MiB send queues, 256 KiB of properties per room
    std::vector<Player> members;
    members.push_back(rs.connect("m"));
    members.front()->ok("create", {{"name", "r"}, {"options", gameOptions()}});
    for (int i = 1; i < 5; ++i) {
        members.push_back(rs.connect("p" + std::to_string(i)));
        members.back()->ok("join", {{"name", "r"}});
    }
    int stored = 0;
    int refused = 0;
    for (auto& member : members) {
        for (int part = 0; part < 4; ++part) {  // 16 keys to a frame
            Json props = Json::object();
            for (int k = 0; k < 16; ++k) {
                props["k" + std::to_string(part * 16 + k)] = std::string(4000, 'x');
            }
            Json reply = member->call("setPlayerProps", {{"props", props}});
            reply["ok"] == true ? ++stored : ++refused;
            if (reply["ok"] == false) {
                EXPECT_EQ(reply["code"], 4315) << reply.dump();
            }
        }
        member->drain();
    }
    EXPECT_GT(stored, 0);
    EXPECT_GT(refused, 0);
    members[0]->ok("setPlayerProps", {{"props", {{"k0", ""}}}});  // a map can always shrink
    Player late = rs.connect("late");
    Json joined = late->call("join", {{"name", "r"}});
    ASSERT_EQ(joined["ok"], true);
    EXPECT_LE(joined.dump().size(), Limits{}.maxQueuedBytes);
    EXPECT_EQ(joined["room"]["players"].size(), 6u);

    members[2]->dropConnection();
    EXPECT_EQ(late->push("playerActivity")["active"], false);
    Player back = rs.resume(Player{nullptr, "p2", members[2].token});
    Json rejoined = back->call("rejoin");
    ASSERT_EQ(rejoined["ok"], true);
    EXPECT_EQ(rejoined["room"]["you"], 3);
}

}  // namespace
}  // namespace qa::roomd::test
