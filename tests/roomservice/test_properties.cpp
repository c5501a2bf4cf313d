// Room and player properties: partial merges, kinds kept, who hears of them, who may write.

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

// Leaves the master as actor 1 and the guest as actor 2, with no push unread. The guest needs no
// drain, because his own arrival is not pushed to him; tests that compare exact push lists depend
// on this. rs must stay declared before the players, whose initializers connect to it.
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
    // The push carries just the keys that were written, not the merged map.
    Json expected{{"push", "roomPropsChanged"}, {"changed", changes}};
    // The writer gets his reply first, then the push like everybody else.
    EXPECT_EQ(master->drain(), std::vector<Json>{expected});
    EXPECT_EQ(guest->drain(), std::vector<Json>{expected});

    // Keys not written keep their values and their places; new keys come last.
    Player late = rs.connect("late");
    Json props = late->ok("join", {{"name", "r"}})["room"]["props"];
    // Assigning to an ordered_json key overwrites it in place if present and appends it otherwise,
    // the same merge the server is expected to do. Comparing dumps then checks order as well as
    // values.
    Json want = gameOptions()["props"];
    want["PersonalBank"] = false;
    want["TimeLimit"] = true;
    EXPECT_EQ(props.dump(), want.dump());
}

TEST_F(TwoInARoom, PlayerPropertiesMergeIntoTheWritersOwnMap) {
    guest->ok("setPlayerProps", {{"props", {{"name", "Li"}, {"sex", 1}, {"ready", false}, {"Answer", ""}}}});
    guest->ok("setPlayerProps", {{"props", {{"ready", true}, {"Answer", "yes"}}}});
    // One push per write, to the writer too. The second lists only ready and Answer, though name
    // and sex remain in the map read by the late joiner.
    for (Player* p : {&master, &guest}) {
        auto pushes = (*p)->drain();
        ASSERT_EQ(pushes.size(), 2u);
        EXPECT_EQ(pushes[1], (Json{{"push", "playerPropsChanged"},
                                   {"actor", 2},
                                   {"changed", {{"ready", true}, {"Answer", "yes"}}}}));
    }
    Player late = rs.connect("late");
    Json players = late->ok("join", {{"name", "r"}})["room"]["players"];
    EXPECT_EQ(players[0]["props"], Json::object());
    EXPECT_EQ(players[1]["props"], (Json{{"name", "Li"}, {"sex", 1}, {"ready", true}, {"Answer", "yes"}}));
}

TEST_F(TwoInARoom, ValuesKeepTheirKindEndToEnd) {
    // The integers include both ends of the signed 32-bit range; "true" and "digits" are strings
    // that a loose conversion would turn into a boolean or a number.
    Json values{{"b", false}, {"t", "true"}, {"zero", 0}, {"min", -2147483648LL}, {"max", 2147483647}, {"digits", "123"}};
    master->ok("setRoomProps", {{"props", values}});
    guest->ok("event", {{"code", 6}, {"data", values}, {"group", 1}});
    // Each side reads what the other wrote, so the same values are checked over both routes, a
    // property change and an event payload.
    Json changed = guest->push("roomPropsChanged")["changed"];
    Json data = master->push("event")["data"];
    for (const Json& got : {changed, data}) {
        EXPECT_TRUE(got["b"].is_boolean());
        EXPECT_TRUE(got["t"].is_string());
        EXPECT_TRUE(got["digits"].is_string());
        EXPECT_TRUE(got["zero"].is_number_integer());
        // The dump is stricter than ==, which in this library treats 0 and 0.0 as equal.
        EXPECT_EQ(got.dump(), values.dump());
    }
}

// Each write is tried by the guest in a master-only room and in a free one, six runs in all. Every
// run gets its own server, so a flag changed in one, such as a closed room, cannot affect the
// next.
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
    };
    for (bool masterOnly : {true, false}) {
        for (const auto& w : writes) {
            SCOPED_TRACE(testing::Message() << "line " << w.line << (masterOnly ? " master-only" : " free"));
            RoomServer rs;
            Player master = rs.connect("m");
            Player guest = rs.connect("g");
            master->ok("create", {{"name", "r"}, {"options", {{"masterOnly", masterOnly}}}});
            guest->ok("join", {{"name", "r"}});
            // call hands back the reply whether it succeeded or failed, since the expected outcome
            // depends on masterOnly.
            Json reply = guest->call(w.op, w.fields);
            if (masterOnly) {
                EXPECT_EQ(reply["code"], 4203);
                EXPECT_EQ(master->drain().size(), 1u);  // only guest's arrival: nothing changed
                // The same request passes when the master sends it, so the refusal was about the
                // sender and not the fields.
                master->ok(w.op, w.fields);
            } else {
                EXPECT_EQ(reply["ok"], true);
            }
            // Own player properties stay free for everybody.
            guest->ok("setPlayerProps", {{"props", {{"ready", true}}}});
        }
    }
}

// The limit applies to the merged map, not to one request: 7 + 57 = 64 keys are accepted, then a
// request with a single new key is refused as the 65th.
TEST_F(TwoInARoom, MapsStopAtTheKeyLimitAcrossMerges) {
    Json many = Json::object();
    for (int i = 0; i < 64 - 7; ++i) {  // the room already holds 7 keys
        many["k" + std::to_string(i)] = i;
    }
    master->ok("setRoomProps", {{"props", many}});
    EXPECT_EQ(master->code("setRoomProps", {{"props", {{"one-too-many", 1}}}}), 4006);
    master->ok("setRoomProps", {{"props", {{"k0", -1}}}});  // rewriting a key adds none
}

}  // namespace
}  // namespace qa::roomd::test
