// The room client's reply and push handling, over a stand-in transport that plays the
// server: each step either starts one of the client's operations (which writes a request)
// or hands the client one message as the server would send it. Handlers react the way the
// game does, starting operations of their own from inside a notification.
//
// Steps: 'm' the rest is a message from the server; 'x' the connection ends; 'k' connect,
// 'r' reconnect and rejoin, 'C' create, 'j' join, 'J' join at random, 'l' leave, 'p' room
// properties, 'P' player properties, 'o' open flag, 'v' visible flag, 'e' an event to a
// group, 'E' an event to actors; any other byte is a message from the server.

#include <memory>
#include <optional>
#include <string>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "fuzz/Script.h"
#include "platform/core/RoomServiceError.h"
#include "platform/core/Task.h"
#include "platform/roomclient/RoomClient.h"

namespace {

using namespace qa;

// Opens at once (on the next turn of the context, as a socket would) and drops what is sent.
class StandInTransport final : public Transport {
public:
    StandInTransport(boost::asio::io_context& io, Callbacks callbacks) : io_(io), callbacks_(std::move(callbacks)) {}

    void open(OpenHandler done) override {
        boost::asio::post(io_, [done = std::move(done)] { done(std::nullopt); });
    }
    void send(std::string) override {}
    void close() override { closed_ = true; }

    void receive(std::string text) {
        if (!closed_) callbacks_.onMessage(std::move(text));
    }
    void lose() {
        if (!closed_) {
            closed_ = true;
            callbacks_.onClosed("connection reset");
        }
    }

private:
    boost::asio::io_context& io_;
    Callbacks callbacks_;
    bool closed_ = false;
};

Task run(CallbackAwaitable<Done> operation) {
    try {
        co_await std::move(operation);
    } catch (const RoomServiceError&) {
    }
}

PropertyMap someProperties() {
    PropertyMap map;
    map.set("Size", 6);
    map.set("TimeLimit", true);
    map.set("name", std::string("Li"));
    return map;
}

void start(RoomClient& client, char kind) {
    switch (kind) {
        case 'k': run(client.connect()); break;
        case 'r': run(client.reconnectAndRejoin()); break;
        case 'C': {
            RoomOptions options;
            options.maxPlayers = 6;
            options.customRoomProperties = someProperties();
            options.lobbyKeys = {"Size"};
            run(client.createRoom("abc", options));
            break;
        }
        case 'j': run(client.joinRoom("abc")); break;
        case 'J': run(client.joinRandomRoom(someProperties())); break;
        case 'l': run(client.leaveRoom()); break;
        case 'p': run(client.setRoomProperties(someProperties())); break;
        case 'P': run(client.setPlayerProperties(someProperties())); break;
        case 'o': run(client.setRoomOpen(false)); break;
        case 'v': run(client.setRoomVisible(false)); break;
        case 'e': run(client.sendEvent(7, someProperties(), ReceiverGroup::All)); break;
        case 'E': run(client.sendEvent(7, someProperties(), std::vector<std::int32_t>{1, 2})); break;
        default: break;
    }
}

// Reads the mirror the way the room screen does after every notification.
std::size_t look(const RoomClient& client) {
    const Room* room = client.currentRoom();
    if (!room) return 0;
    std::size_t seen = room->properties.size();
    for (const auto& p : room->players) seen += p.properties.size() + p.userId.size();
    return seen + (room->ownPlayerIsMaster() ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TaskRegistry tasks;
    TaskRegistry::setCurrent(&tasks);
    boost::asio::io_context io;
    std::shared_ptr<StandInTransport> transport;
    auto makeTransport = [&](boost::asio::io_context& context, const ServerAddress&,
                             const std::optional<std::filesystem::path>&, Transport::Callbacks callbacks) {
        transport = std::make_shared<StandInTransport>(context, std::move(callbacks));
        return transport;
    };
    {
        RoomClientSettings settings{"qagame2026party001", "key", "4711", false, "0.0.1", "ws://127.0.0.1:7350", {}, {}};
        RoomClient client(io, settings, makeTransport);
        std::size_t seen = 0;
        auto s1 = client.onPlayerJoined([&](const RoomPlayer& p) { seen += p.properties.size() + look(client); });
        auto s2 = client.onPlayerLeft([&](const RoomPlayer&) { seen += look(client); });
        auto s3 = client.onRoomPropertiesChanged([&](const PropertyMap& m) { seen += m.size() + look(client); });
        auto s4 = client.onPlayerPropertiesChanged([&](const RoomPlayer&, const PropertyMap& m) { seen += m.size(); });
        auto s5 = client.onPlayerActivityChanged([&](const RoomPlayer&) { seen += look(client); });
        auto s6 = client.onRemoved([&](int, const std::string&) { start(client, 'r'); });
        auto s7 = client.onConnectionLost([&](const std::string&) { seen += look(client); });
        auto s8 = client.onEvent([&](std::uint8_t, const PropertyMap&, std::int32_t) { start(client, 'P'); });

        for (const auto& step : qa::fuzz::readScript(data, size)) {
            if (step.kind == 'x') {
                if (transport) transport->lose();
            } else if (std::string_view("krCjJlpPoveE").find(step.kind) != std::string_view::npos) {
                start(client, step.kind);
            } else if (transport) {
                // Without 'm' the step's first byte belongs to the message.
                auto whole = std::string_view(step.text.data() - 1, step.text.size() + 1);
                transport->receive(std::string(step.kind == 'm' ? step.text : whole));
            }
            io.restart();
            io.poll();
        }
        (void)seen;
    }
    io.restart();
    io.poll();
    TaskRegistry::setCurrent(nullptr);
    return 0;
}
