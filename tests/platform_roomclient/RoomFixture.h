#pragma once
// Room clients against the real room server started in this process on 127.0.0.1:0. The
// clients run on a plain io_context that the test polls in bounded loops, the way a device's
// frame does; the server runs on its own thread with a manual clock for its TTLs. A LinkCutter
// between a client and the server drops the sockets without a close frame, as a lost network
// does.

#include "platform/core/RoomServiceError.h"
#include "platform/core/Task.h"
#include "platform/roomclient/RoomClient.h"
#include "roomservice/Server.h"
#include "tests/game_support/LinkCutter.h"

#include <boost/asio/executor_work_guard.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace qa::test {

struct Outcome {
    bool finished = false;
    std::optional<RoomServiceError> error;
};

class RoomFixture : public ::testing::Test {
protected:
    RoomFixture();
    ~RoomFixture() override;

    // The server starts on first use; a test may change the settings before that.
    roomd::Settings serverSettings;
    roomd::Server& server();
    std::uint16_t serverPort();
    std::string address() { return "ws://127.0.0.1:" + std::to_string(serverPort()); }
    void advanceServerClock(std::chrono::seconds by);

    RoomClientSettings settingsFor(const std::string& userId);
    RoomClient& client(const std::string& userId);
    RoomClient& client(RoomClientSettings settings);
    // Destroys the client, as the game drops one.
    void drop(RoomClient& client);

    // Polls the clients' context until `done` holds or a few seconds have passed.
    bool pump(const std::function<bool()>& done);
    // Lets traffic flow for a moment, to show that nothing more arrives.
    void settle();

    std::shared_ptr<Outcome> start(CallbackAwaitable<Done> operation);
    // 0 on success, else the error code; -1 (and a test failure) when it never completes.
    int run(CallbackAwaitable<Done> operation);
    // connect, then create or join `room`.
    RoomClient& inRoom(const std::string& userId, const std::string& room, RoomOptions options = {});

    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    TaskRegistry tasks;
    std::shared_ptr<roomd::ManualClock> serverClock = std::make_shared<roomd::ManualClock>();
    std::optional<qa::testing::LinkCutter> cutter;

private:
    std::unique_ptr<roomd::Server> server_;
    std::uint16_t port_ = 0;
    std::list<std::unique_ptr<RoomClient>> clients_;
};

}  // namespace qa::test
