/*
 * Gives each test its own server and clients and turns an awaitable operation into a plain result
 * code. run() hands the operation to start(), whose coroutine records the result in a shared
 * Outcome, and pump() polls the io_context until that Outcome is finished. The server is built
 * once, on the first call that needs it or its port, so its settings have to be in place by then.
 */
#include "RoomFixture.h"

namespace qa::test {

RoomFixture::RoomFixture() {
    serverSettings.listen = "127.0.0.1:0";
    TaskRegistry::setCurrent(&tasks);
}

// The clients go first, while the cutter, the current task registry and the server they were using
// still exist.
RoomFixture::~RoomFixture() {
    clients_.clear();
    cutter.reset();
    TaskRegistry::setCurrent(nullptr);
    if (server_) server_->stop();
}

roomd::Server& RoomFixture::server() {
    if (!server_) {
        server_ = std::make_unique<roomd::Server>(serverSettings, serverClock);
        port_ = server_->start("127.0.0.1:0");
    }
    return *server_;
}

std::uint16_t RoomFixture::serverPort() {
    server();
    return port_;
}

void RoomFixture::advanceServerClock(std::chrono::seconds by) {
    serverClock->advance(by);
    server().sweep();
}

// The server settings must be final before this call, because address() starts the server to learn
// its port.
RoomClientSettings RoomFixture::settingsFor(const std::string& userId) {
    return RoomClientSettings{serverSettings.appId, serverSettings.appKey, userId, true, "0.0.1", address(),
                              std::nullopt,         std::nullopt};
}

RoomClient& RoomFixture::client(const std::string& userId) { return client(settingsFor(userId)); }

RoomClient& RoomFixture::client(RoomClientSettings settings) {
    clients_.push_back(std::make_unique<RoomClient>(io, std::move(settings)));
    // The list holds pointers, so this reference stays valid while other clients are added, until
    // drop() or the end of the test.
    return *clients_.back();
}

void RoomFixture::drop(RoomClient& client) {
    clients_.remove_if([&](const auto& owned) { return owned.get() == &client; });
}

bool RoomFixture::pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before the clock, so one that already holds returns at once without
    // polling.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The work guard in the header keeps the context from stopping when it is idle; without it
        // run_for would return immediately from then on.
        io.run_for(std::chrono::milliseconds(2));
    }
    return true;
}

void RoomFixture::settle() { io.run_for(std::chrono::milliseconds(50)); }

namespace {
// Both parameters are taken by value because start() returns while this coroutine may still be
// suspended. Sharing the outcome keeps it valid even after run() has given up waiting.
Task capture(CallbackAwaitable<Done> operation, std::shared_ptr<Outcome> outcome) {
    try {
        co_await operation;
    } catch (const RoomServiceError& e) {
        outcome->error = e;
    }
    outcome->finished = true;
}
}  // namespace

std::shared_ptr<Outcome> RoomFixture::start(CallbackAwaitable<Done> operation) {
    auto outcome = std::make_shared<Outcome>();
    capture(std::move(operation), outcome);
    return outcome;
}

int RoomFixture::run(CallbackAwaitable<Done> operation) {
    auto outcome = start(std::move(operation));
    if (!pump([&] { return outcome->finished; })) {
        ADD_FAILURE() << "the operation never completed";
        return -1;
    }
    return outcome->error ? outcome->error->code() : 0;
}

RoomClient& RoomFixture::inRoom(const std::string& userId, const std::string& room, RoomOptions options) {
    RoomClient& c = client(userId);
    EXPECT_EQ(run(c.connect()), 0) << userId;
    // Joining is tried first, so the first user to come in creates the room and later ones join
    // it. The options therefore matter only for the user who creates it.
    if (run(c.joinRoom(room)) == 4301) {
        EXPECT_EQ(run(c.createRoom(room, std::move(options))), 0) << userId;
    }
    return c;
}

}  // namespace qa::test
