#include "RoomFixture.h"

#include <boost/asio/ip/tcp.hpp>

namespace qa::test {
namespace {

using RoomClientConnect = RoomFixture;

TEST_F(RoomClientConnect, ConnectsOnceAndReportsTheServersRefusals) {
    RoomClient& first = client("4711");
    EXPECT_FALSE(first.isConnected());
    EXPECT_EQ(run(first.createRoom("abc", {})), client_error::notConnected);
    EXPECT_EQ(run(first.reconnectAndRejoin()), client_error::notConnected);
    EXPECT_EQ(run(first.connect()), 0);
    EXPECT_TRUE(first.isConnected());
    EXPECT_EQ(run(first.connect()), client_error::alreadyConnected);

    EXPECT_EQ(run(client("4711").connect()), 4102);

    auto wrongKey = settingsFor("815");
    wrongKey.appKey = "Zx7Lm2Vb9Rt4Nc8Hs1Kd6Wf3Jp5Zg0Ya7Eu2Mo9A";
    RoomClient& refused = client(wrongKey);
    EXPECT_EQ(run(refused.connect()), 4104);
    EXPECT_FALSE(refused.isConnected());
    auto wrongId = settingsFor("815");
    wrongId.appId = "qagame0000000000000";
    EXPECT_EQ(run(client(wrongId).connect()), 4104);
    // A refused user id is not taken: the right key gets in with it.
    EXPECT_EQ(run(client("815").connect()), 0);
}

TEST_F(RoomClientConnect, PlainTextGoesOnlyToThisMachine) {
    const struct {
        int line;
        std::string address;
        int code;
    } cases[] = {
        {__LINE__, "ws://192.0.2.1:7350", client_error::addressRefused},
        {__LINE__, "ws://rooms.example.org", client_error::addressRefused},
        {__LINE__, "ws://[2001:db8::1]:7350", client_error::addressRefused},
        {__LINE__, "ws://127.0.0.1.example.org:7350", client_error::addressRefused},
        {__LINE__, "http://127.0.0.1:7350", client_error::addressRefused},
        {__LINE__, "127.0.0.1:7350", client_error::addressRefused},
        {__LINE__, "ws://localhost:" + std::to_string(serverPort()), 0},
        {__LINE__, "ws://127.0.0.1:" + std::to_string(serverPort()) + "/any/path", 0},
    };
    int user = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line << ": " << c.address);
        auto settings = settingsFor(std::to_string(user++));
        settings.serverAddress = c.address;
        RoomClient& tried = client(settings);
        auto outcome = start(tried.connect());
        ASSERT_TRUE(pump([&] { return outcome->finished; }));
        EXPECT_EQ(outcome->error ? outcome->error->code() : 0, c.code);
        if (c.code == client_error::addressRefused) {
            EXPECT_FALSE(outcome->error->detail().empty());
        }
    }
}

TEST_F(RoomClientConnect, NobodyListeningIsUnreachable) {
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const auto port = probe.local_endpoint().port();
    probe.close();
    auto settings = settingsFor("4711");
    settings.serverAddress = "ws://127.0.0.1:" + std::to_string(port);
    RoomClient& lonely = client(settings);
    EXPECT_EQ(run(lonely.connect()), client_error::unreachable);
    EXPECT_FALSE(lonely.isConnected());
}

}  // namespace
}  // namespace qa::test
