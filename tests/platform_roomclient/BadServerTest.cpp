// A scripted server that answers the client with broken messages: each is refused with a log
// line or a clear error, and none reaches the mirror or a handler half-read.

#include "RoomFixture.h"
#include "platform/core/Log.h"

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>

#include <atomic>
#include <thread>

namespace qa::test {
namespace {

namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

// Accepts one client on its own thread; for each request it reads, it sends the messages the
// script gives for it, with the request's id put in where the text says {id}.
class ScriptedServer {
public:
    using Script = std::function<std::vector<std::string>(const OrderedJson& request)>;

    explicit ScriptedServer(Script script)
        : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}), script_(std::move(script)) {
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting the descriptors down wakes the blocked accept or read without touching the
    // asio objects the server thread owns.
    ~ScriptedServer() {
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        if (const int fd = connection_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        thread_.join();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    void serve() {
        boost::system::error_code ec;
        tcp::socket accepted(io_);
        acceptor_.accept(accepted, ec);
        if (ec) return;
        connection_ = accepted.native_handle();
        socket_.emplace(std::move(accepted));
        socket_->accept(ec);
        for (beast::flat_buffer buffer; !ec; buffer.clear()) {
            socket_->read(buffer, ec);
            if (ec) return;
            const auto request = OrderedJson::parse(beast::buffers_to_string(buffer.data()));
            for (std::string text : script_(request)) {
                const auto at = text.find("{id}");
                if (at != std::string::npos) text.replace(at, 4, std::to_string(request["id"].get<int>()));
                socket_->text(true);
                socket_->write(boost::asio::buffer(text), ec);
            }
        }
    }

    boost::asio::io_context io_;
    tcp::acceptor acceptor_;
    Script script_;
    std::optional<beast::websocket::stream<tcp::socket>> socket_;
    std::atomic<int> connection_{-1};
    std::thread thread_;
};

// An array nested deeper than any recursive walk of it has stack for.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

const char* const snapshot =
    R"({"name":"abc","maxPlayers":6,"open":true,"visible":true,"master":1,"you":1,"props":{"Size":6},)"
    R"("players":[{"actor":1,"userId":"4711","active":true,"props":{}}]})";

class RoomClientBadServer : public RoomFixture {
protected:
    RoomClientBadServer() : capture(std::make_shared<CapturedLog>()) {
        setThreadLogger(makeDeviceLogger("bad-server-test", false, capture));
    }
    ~RoomClientBadServer() override { setThreadLogger(nullptr); }

    RoomClient& clientOf(const ScriptedServer& server) {
        auto settings = settingsFor("4711");
        settings.serverAddress = "ws://127.0.0.1:" + std::to_string(server.port());
        return client(settings);
    }
    std::size_t errorLines() const {
        std::size_t n = 0;
        for (const auto& line : capture->lines()) n += line.level == spdlog::level::err;
        return n;
    }

    std::shared_ptr<CapturedLog> capture;
};

TEST_F(RoomClientBadServer, BrokenRepliesFailTheirOperationAndChangeNothing) {
    int creates = 0;
    ScriptedServer server([&](const OrderedJson& request) -> std::vector<std::string> {
        const auto op = request["op"].get<std::string>();
        if (op == "connect") return {R"({"id":{id},"ok":true,"token":"00ff","resumed":false,"heldRoom":null})"};
        if (op == "setOpen") return {R"({"id":{id},"ok":false,"error":"no code"})"};
        if (op == "leave") return {R"({"id":{id},"ok":"yes"})"};
        switch (++creates) {
            case 1: return {R"({"id":{id},"ok":true,"room":{"name":"abc"}})"};
            case 2:
                return {R"({"id":{id},"ok":true,"room":{"name":"abc","maxPlayers":6,"open":true,"visible":true,)"
                        R"("master":1,"you":1,"props":{"Size":1.5},"players":[]}})"};
            case 3:
                return {
                    R"({"id":{id},"ok":true,"room":{"name":"abc","maxPlayers":6,"open":true,"visible":true,)"
                    R"("master":1,"you":7,"props":{},"players":[{"actor":1,"userId":"1","active":true,"props":{}}]}})"};
            case 4:
                return {
                    R"({"id":{id},"ok":true,"room":{"name":"abc","maxPlayers":6,"open":true,"visible":true,)"
                    R"("master":1,"you":1,"props":{},"players":[{"actor":1,"userId":"4711","active":true,"props":{}},)"
                    R"({"actor":1,"userId":"815","active":true,"props":{}}]}})"};
            default: return {std::string(R"({"id":{id},"ok":true,"room":)") + snapshot + "}"};
        }
    });
    RoomClient& c = clientOf(server);
    ASSERT_EQ(run(c.connect()), 0);
    for (const char* why :
         {"no players", "a fraction in the properties", "the own actor is not a player", "one actor twice"}) {
        SCOPED_TRACE(why);
        EXPECT_EQ(run(c.createRoom("abc", {})), client_error::badReply);
        EXPECT_EQ(c.currentRoom(), nullptr);
    }
    ASSERT_EQ(run(c.createRoom("abc", {})), 0);
    ASSERT_NE(c.currentRoom(), nullptr);
    EXPECT_EQ(run(c.setRoomOpen(false)), client_error::badReply);
    EXPECT_EQ(run(c.leaveRoom()), client_error::badReply);
    EXPECT_NE(c.currentRoom(), nullptr);
    EXPECT_TRUE(c.isConnected());
}

TEST_F(RoomClientBadServer, BrokenNotificationsAreLoggedAndSkipped) {
    ScriptedServer server([](const OrderedJson& request) -> std::vector<std::string> {
        const auto op = request["op"].get<std::string>();
        if (op == "connect") return {R"({"id":{id},"ok":true,"token":"00ff","resumed":false,"heldRoom":null})"};
        if (op == "create") return {std::string(R"({"id":{id},"ok":true,"room":)") + snapshot + "}"};
        return {
            "not json at all",
            R"([1,2])",
            R"({"push":"roomPropsChanged","changed":{"Size":null}})",
            R"({"push":"roomPropsChanged","changed":{"Size":3,"Open":[true]}})",
            R"({"push":"playerLeft","actor":99})",
            R"({"push":"playerLeft","actor":1})",
            R"({"push":"playerJoined","player":{"actor":1,"userId":"4711","active":true,"props":{}}})",
            R"({"push":"event","code":300,"data":{},"sender":1})",
            R"({"id":12345,"ok":true})",
            R"({"push":"somethingNewer","x":1})",
            R"({"push":"roomPropsChanged","changed":{"Size":)" + nested(150000) + "}}",
            R"({"push":"playerLeft","actor":)" + nested(150000) + "}",
            R"({"id":null,"ok":false,"code":4000,"error":)" + nested(150000) + "}",
            R"({"push":"roomPropsChanged","changed":{"Size":3}})",
            R"({"id":{id},"ok":true})",
        };
    });
    RoomClient& c = clientOf(server);
    std::vector<PropertyMap> changes;
    int events = 0, joins = 0, leaves = 0;
    auto s1 = c.onRoomPropertiesChanged([&](const PropertyMap& changed) { changes.push_back(changed); });
    auto s2 = c.onEvent([&](std::uint8_t, const PropertyMap&, std::int32_t) { ++events; });
    auto s3 = c.onPlayerJoined([&](const RoomPlayer&) { ++joins; });
    auto s4 = c.onPlayerLeft([&](const RoomPlayer&) { ++leaves; });
    ASSERT_EQ(run(c.connect()), 0);
    ASSERT_EQ(run(c.createRoom("abc", {})), 0);
    capture->clear();
    ASSERT_EQ(run(c.setRoomProperties({{"Size", 3}})), 0);

    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (PropertyMap{{"Size", 3}}));
    EXPECT_EQ(c.currentRoom()->properties, (PropertyMap{{"Size", 3}}));
    EXPECT_EQ(c.currentRoom()->players.size(), 1u);
    EXPECT_EQ(events + joins + leaves, 0);
    EXPECT_EQ(errorLines(), 12u);
    EXPECT_TRUE(c.isConnected());
}

}  // namespace
}  // namespace qa::test
