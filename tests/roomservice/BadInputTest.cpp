// Bad input: every malformed or oversized message gets a clear refusal (or, for floods and
// oversized frames, a close with a reason), and nothing stored is lost.

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

// Sends raw, broken or excessive messages to a room service and checks the refusal, the echoed id
// and that the other member notices nothing. Each test starts with a master and a guest in room
// "r", whose settings and guest name are the stored state at stake. Afterwards a newcomer joins
// and compares what he is given with that state. The rate limit is low and the clock moves only
// when a test advances it, so tests with many messages step it on by a second, and the flood test
// leaves it still.
struct Bad : testing::Test {
    void SetUp() override {
        master->ok("create", {{"name", "r"}, {"options", gameOptions()}});
        guest->ok("join", {{"name", "r"}});
        // This name is what expectNothingLost later looks for.
        guest->ok("setPlayerProps", {{"props", {{"name", "Li"}}}});
        // Clears the notifications caused by the setup, so that whatever arrives later comes from
        // the test itself.
        master->drain();
        guest->drain();
    }

    // What a newcomer sees must be exactly what was there before the bad input.
    void expectNothingLost() {
        // A new user for each call, so a second check in one test is not taken for a return of the
        // first.
        Player late = rs.connect("late" + std::to_string(++lateCount));
        Json room = late->ok("join", {{"name", "r"}})["room"];
        // Comparing the written text is stricter than comparing values: a 6 that had turned into
        // 6.0 would show.
        EXPECT_EQ(room["props"].dump(), gameOptions()["props"].dump());
        // The guest entered second, hence index 1. He keeps that place after losing his
        // connection, so this also holds in the tests that close it.
        EXPECT_EQ(room["players"][1]["props"], (Json{{"name", "Li"}}));
        late->ok("leave");
    }

    // Declared before the players because they connect to it while being constructed, and so
    // destroyed after them.
    RoomServer rs{[] {
        Settings s = testSettings();
        s.limits.messagesPerSecond = 20;
        return s;
    }()};
    Player master = rs.connect("m");
    Player guest = rs.connect("g");
    int lateCount = 0;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST_F(Bad, EachMalformedRequestIsRefusedWithItsCodeAndChangesNothing) {
    // The caller gives only the inside of the map, so a row can hold JSON that no object builder
    // would produce.
    auto props = [](const std::string& inner) { return R"({"id":7,"op":"setRoomProps","props":{)" + inner + "}}"; };
    auto keys = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            // The std::string is needed: two literals cannot be joined with a plus. A count of 3
            // gives "k0":1,"k1":1,"k2":1.
            text += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":1";
        }
        return text;
    };
    auto list = [](int count, const std::string& item = "1") {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += (i ? "," : "") + item;
        }
        return text;
    };
    struct Case {
        int line;
        const char* reason;
        std::string text;
        int code;
        // False means that the service could not tell the id, so its reply carries none.
        bool idEchoed;
    };
    // Numbers and lengths sit just past their bound where one is tried: 2147483648 is the int32
    // maximum plus one. The rows with thousands of entries expect the same code as those with 65.
    const Case cases[] = {
        {__LINE__, "not JSON, its id readable", "{\"id\":7,", 4000, true},
        {__LINE__, "not JSON, no id readable", "{\"i", 4000, false},
        {__LINE__, "number too large for a double", R"({"id":7,"op":"ping","x":1e400})", 4000, true},
        {__LINE__, "lone surrogate, the id after it", R"({"op":"ping","x":"\ud800","id":7})", 4000, true},
        {__LINE__, "unreadable id in a broken text", R"({"id":7.5,"op":"ping","x":tru})", 4000, false},
        {__LINE__, "id inside another object does not count", R"({"x":{"id":7},"op":"ping",)", 4000, false},
        {__LINE__, "nested past any request",
         "{\"id\":7,\"op\":\"ping\",\"x\":" + repeat('[', 20) + repeat(']', 20) + "}", 4000, true},
        {__LINE__, "a list longer than any request holds",
         R"({"id":7,"op":"event","code":1,"targets":[)" + list(65) + "]}", 4006, true},
        {__LINE__, "thousands of empty objects", R"({"id":7,"op":"ping","x":[)" + list(5000, "{}") + "]}", 4006, true},
        {__LINE__, "not an object", "[7]", 4000, false},
        {__LINE__, "no id", R"({"op":"ping"})", 4000, false},
        {__LINE__, "negative id", R"({"id":-7,"op":"ping"})", 4000, false},
        {__LINE__, "no op", R"({"id":7})", 4000, true},
        {__LINE__, "unknown op", R"({"id":7,"op":"kickEveryone"})", 4001, true},
        {__LINE__, "null value", props(R"("TimeLimit":null)"), 4003, true},
        {__LINE__, "fraction", props(R"("Size":1.5)"), 4003, true},
        {__LINE__, "integral but written as a fraction", props(R"("Size":6.0)"), 4003, true},
        {__LINE__, "one past int32", props(R"("Size":2147483648)"), 4003, true},
        {__LINE__, "one below int32", props(R"("Size":-2147483649)"), 4003, true},
        {__LINE__, "huge", props(R"("Size":123456789012345678901234567890)"), 4003, true},
        {__LINE__, "array", props(R"("Size":[6])"), 4003, true},
        {__LINE__, "object", props(R"("Size":{"v":6})"), 4003, true},
        {__LINE__, "empty key", props(R"("":1)"), 4004, true},
        {__LINE__, "65-byte key", props("\"" + repeat('k', 65) + "\":1"), 4004, true},
        {__LINE__, "4097-byte text", props("\"Name\":\"" + repeat('x', 4097) + "\""), 4005, true},
        {__LINE__, "65 keys", props(keys(65)), 4006, true},
        {__LINE__, "thousands of keys", props(keys(5000)), 4006, true},
        {__LINE__, "one bad value spoils the lot", props(R"("TimeLimit":true,"Size":null)"), 4003, true},
        {__LINE__, "props not a map", R"({"id":7,"op":"setRoomProps","props":"TimeLimit"})", 4002, true},
        {__LINE__, "props missing", R"({"id":7,"op":"setRoomProps"})", 4002, true},
        {__LINE__, "props empty", R"({"id":7,"op":"setRoomProps","props":{}})", 4002, true},
        {__LINE__, "flag as text", R"({"id":7,"op":"setOpen","value":"false"})", 4002, true},
        {__LINE__, "event code 256", R"({"id":7,"op":"event","code":256})", 4002, true},
        {__LINE__, "group and targets", R"({"id":7,"op":"event","code":1,"group":1,"targets":[1]})", 4002, true},
        {__LINE__, "group 3", R"({"id":7,"op":"event","code":1,"group":3})", 4002, true},
        {__LINE__, "misspelt field", R"({"id":7,"op":"event","code":1,"taregts":[1]})", 4002, true},
        {__LINE__, "room name of 129 bytes", R"({"id":7,"op":"join","name":")" + repeat('n', 129) + "\"}", 4005, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.reason);
        master->sendText(c.text);
        // All readable ids in the table are 7; -1 asks for the reply without an id.
        Json reply = master->replyTo(c.idEchoed ? 7 : -1);
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply["code"], c.code) << reply.dump();
        EXPECT_TRUE(reply["error"].is_string());
        // A change that got through would have been pushed to the guest, so an empty list means
        // nothing was applied.
        EXPECT_EQ(guest->drain().size(), 0u);
        // The table has more rows than the 20 messages one window allows; without the step the
        // later ones would be refused for their rate.
        rs.advance(std::chrono::seconds(1));  // a new rate window for each case
    }
    expectNothingLost();
}

// A text the bounds stop before it is built still echoes the id any JSON reader finds in it,
// however the id is spelt (found by fuzzing: these refusals carried "id": null).
TEST_F(Bad, RefusalPastABoundEchoesTheIdAsJsonReadsIt) {
    // Twenty nested lists are too deep, and that alone stops an otherwise valid ping. They come
    // after the id, so it has been passed by then.
    const std::string deep = repeat('[', 20) + repeat(']', 20);
    const struct {
        const char* reason;
        std::string text;
        std::int64_t id;
    } cases[] = {
        {"the key escaped", R"({"\u0069d":7,"op":"ping","x":)" + deep + "}", 7},
        {"both letters escaped", R"({"\u0069\u0064":8,"op":"ping","x":)" + deep + "}", 8},
        {"minus zero", R"({"id":-0,"op":"ping","x":)" + deep + "}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        master->sendText(c.text);
        Json reply = master->replyTo(c.id);
        EXPECT_EQ(reply["code"], 4000) << reply.dump();
        rs.advance(std::chrono::seconds(1));
    }
    // An escape that stands for another letter makes another key.
    master->sendText(R"({"\u0069e":7,"op":"ping","x":)" + deep + "}");
    // The key reads "ie", so the message has no id to echo.
    EXPECT_EQ(master->replyTo(-1)["code"], 4000);
}

TEST_F(Bad, BinaryFrameIsRefused) {
    master->sendBinary(R"({"id":7,"op":"ping"})");
    // The text inside is a valid ping with id 7, but a binary frame is not read for its id.
    EXPECT_EQ(master->replyTo(-1)["code"], 4000);
    // Only the frame was refused; the connection goes on.
    master->ok("ping");
}

TEST_F(Bad, OversizeFrameClosesOnlyThatConnection) {
    guest->sendText(R"({"id":1,"op":"setPlayerProps","props":{"name":")" + repeat('x', 70000) + "\"}}");
    Closed closed = guest->waitClosed();
    EXPECT_TRUE(closed.closeFrame);
    // The WebSocket close code for a message that is too big.
    EXPECT_EQ(closed.code, 1009);
    EXPECT_EQ(master->push("playerActivity")["active"], false);  // a lost connection like any other
    // The room still takes writes. The value must equal the Size in gameOptions(), or the check
    // below would report a loss.
    master->ok("setRoomProps", {{"props", {{"Size", 6}}}});
    expectNothingLost();
}

TEST_F(Bad, TextFrameThatIsNotUtf8ClosesWith1007) {
    // The byte c3 opens a two-byte UTF-8 character, but 28 is a plain bracket and cannot continue
    // it.
    guest->sendText("{\"id\":1,\"op\":\"ping\",\"x\":\"\xc3\x28\"}");
    Closed closed = guest->waitClosed();
    EXPECT_TRUE(closed.closeFrame);
    EXPECT_EQ(closed.code, 1007);
    EXPECT_EQ(master->push("playerActivity")["active"], false);
    expectNothingLost();
}

TEST_F(Bad, FloodIsRefusedThenClosed) {
    // The clock stands still, so every message falls into one window of 20. The guest used
    // 4 of them in SetUp (connect, join, setPlayerProps, ping).
    std::vector<std::string> burst(30, R"({"id":3,"op":"ping"})");
    // The first message is within the limit and writes something, so the end of the test can show
    // that an accepted write outlives the close.
    burst[0] = R"({"id":1,"op":"setPlayerProps","props":{"ready":true}})";
    for (const auto& text : burst) {
        guest->sendText(text);
    }
    std::vector<int> codes;
    // One reply is due for each message, accepted or not. Pushes come in between and are not
    // counted.
    while (codes.size() < burst.size()) {
        auto m = guest->read();
        ASSERT_TRUE(m);
        if (!m->contains("push")) {
            // An accepted reply has no code and counts as 0.
            codes.push_back(m->value("code", 0));
        }
    }
    // 20 less the 4 already used leaves 16 accepted, and the other 14 of the 30 are refused while
    // the connection stays open.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 16);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 4007), 14);
    // Past twice the limit the connection is closed.
    for (int i = 0; i < 8; ++i) {
        // Refused messages count too: 4 and 30 make 34, and the seventh of these is number 41,
        // past twice the limit of 20.
        guest->sendText(R"({"id":4,"op":"ping"})");
    }
    Closed closed = guest->waitClosed();
    EXPECT_TRUE(closed.closeFrame);
    EXPECT_EQ(closed.code, 1008);
    EXPECT_EQ(closed.reason, "flood");
    // The master and the room go on; the guest's accepted write stays.
    EXPECT_EQ(master->push("playerPropsChanged")["changed"], (Json{{"ready", true}}));
    EXPECT_EQ(master->push("playerActivity")["active"], false);
    // The rate is counted for each connection, so the guest's flood has not used up the master's
    // share of the same window.
    master->ok("ping");
}

}  // namespace
}  // namespace qa::roomd::test
