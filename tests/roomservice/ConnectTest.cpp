// Connecting: the application pair, user ids in use, session tokens.

#include <spdlog/sinks/ringbuffer_sink.h>

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

// Each row changes one field of a request that is otherwise good, so the code can only come from
// that field. A missing, empty, mistyped or unknown field gives 4002, a well-formed application
// pair that does not match gives 4104, and an unknown token gives 4105.
TEST(Connect, RefusesWithTheCodeForEachWrongStart) {
    struct Case {
        int line;
        const char* reason;
        Json fields;
        int code;
    };
    Json good = RoomServer::connectFields("100");
    auto with = [&](const char* key, Json value) {
        Json f = good;
        f[key] = std::move(value);
        return f;
    };
    auto without = [&](const char* key) {
        Json f = good;
        f.erase(key);
        return f;
    };
    // The wrong key differs from the right one only after its first 39 characters, so a match on a
    // prefix is not enough. The unknown token has the 32 hex digits of a real one, so its shape
    // cannot be what gets it refused.
    const Case cases[] = {
        {__LINE__, "wrong key", with("appKey", std::string(kDefaultAppKey).substr(0, 39) + "x"), 4104},
        {__LINE__, "wrong application id", with("appId", "qagame000000000000"), 4104},
        {__LINE__, "empty key", with("appKey", ""), 4002},
        {__LINE__, "no user id", without("userId"), 4002},
        {__LINE__, "user id as a number", with("userId", 100), 4002},
        {__LINE__, "no game version", without("gameVersion"), 4002},
        {__LINE__, "token nobody was given", with("token", "0123456789abcdef0123456789abcdef"), 4105},
        {__LINE__, "unknown field", with("secure", true), 4002},
    };
    RoomServer rs;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.reason);
        auto client = rs.open();
        EXPECT_EQ(client->code("connect", c.fields), c.code);
        // A refused connect leaves the connection usable for a right one.
        EXPECT_EQ(client->ok("connect", RoomServer::connectFields(std::to_string(c.line)))["resumed"], false);
    }
}

TEST(Connect, UserIdWithALiveConnectionIsRefusedWith4102) {
    RoomServer rs;
    Player first = rs.connect("4711");
    auto second = rs.open();
    EXPECT_EQ(second->code("connect", RoomServer::connectFields("4711")), 4102);
    // The first one is untouched, and a new user id is welcome on the refused connection.
    first->ok("ping");
    second->ok("connect", RoomServer::connectFields("4712"));
}

TEST(Connect, NothingButConnectBeforeConnectAndNoSecondConnect) {
    const std::pair<const char*, Json> requests[] = {
        {"create", {{"name", "r"}}},    {"join", {{"name", "r"}}},
        {"joinRandom", Json::object()}, {"leave", Json::object()},
        {"rejoin", Json::object()},     {"setRoomProps", {{"props", {{"a", 1}}}}},
        {"event", {{"code", 1}}},       {"setPlayerProps", {{"props", {{"a", 1}}}}},
        {"setOpen", {{"value", true}}}, {"setVisible", {{"value", true}}},
        {"ping", Json::object()},       {"join", Json::object()},
    };
    RoomServer rs;
    auto client = rs.open();
    for (const auto& [op, fields] : requests) {
        SCOPED_TRACE(op);
        EXPECT_EQ(client->code(op, fields), 4101);
    }
    // The operation's name is judged before the state of the connection: an unknown one gives 4001
    // even here, where known ones give 4101.
    EXPECT_EQ(client->code("kickEveryone"), 4001);
    client->ok("connect", RoomServer::connectFields("1"));
    EXPECT_EQ(client->code("connect", RoomServer::connectFields("2")), 4103);
}

TEST(Connect, TokenIsFreshPerUserAndResumesOnlyItsOwner) {
    RoomServer rs;
    Player a = rs.connect("1");
    Player b = rs.connect("2");
    EXPECT_EQ(a.token.size(), 32u);
    EXPECT_EQ(a.token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a.token, b.token);
    // B's token does not open A's identity.
    auto thief = rs.open();
    // User 1 is still connected, which alone would give 4102. The answer 4105 shows that a bad
    // token is reported first.
    Json fields = RoomServer::connectFields("1");
    fields["token"] = b.token;
    EXPECT_EQ(thief->code("connect", fields), 4105);
    a->ok("ping");
}

TEST(Connect, NeitherKeyNorTokenReachesTheLog) {
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
    // The logger is shared by the whole process, so the sink goes in before the server starts its
    // threads and comes out after they have stopped.
    log().sinks().push_back(sink);
    std::string token;
    {
        RoomServer rs;
        log().set_level(spdlog::level::trace);
        {
            auto wrong = rs.open();
            Json fields = RoomServer::connectFields("1");
            fields["appKey"] = "ThisIsAWrongKeyThatMustNotBeLogged000000";
            EXPECT_EQ(wrong->code("connect", fields), 4104);
            Player p = rs.connect("2");
            token = p.token;
            p->ok("create", {{"name", "r"}});
            Player again = rs.resume(p);
        }
        // Waiting for the connections to end and then stopping the server puts the lines about
        // closing into the sink before it is read.
        rs.waitForConnections(0);
        rs.server().stop();
    }
    log().sinks().pop_back();
    auto lines = sink->last_formatted();
    ASSERT_FALSE(lines.empty());
    bool sawRefusal = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(kDefaultAppKey), std::string::npos) << line;
        // Only the first 15 characters are looked for, so a shortened wrong key in the log is
        // caught too.
        EXPECT_EQ(line.find("ThisIsAWrongKey"), std::string::npos) << line;
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        sawRefusal = sawRefusal || line.find("wrong application id or key") != std::string::npos;
    }
    // Without this, the searches above would also pass on a log that never mentioned the refused
    // connect.
    EXPECT_TRUE(sawRefusal);
}

}  // namespace
}  // namespace qa::roomd::test
