#pragma once
// A small WebSocket client for tests: it sends requests, waits for their replies and keeps
// the pushes that arrive meanwhile for the test to inspect. Every wait is bounded; a wait
// that runs out fails the test instead of hanging it. The WebSocket stream (plain or TLS)
// lives in TestClient.cpp, so the tests that use the client compile without it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace boost::asio::ssl {
class context;
}

namespace qa::roomd::test {

using Json = nlohmann::ordered_json;

inline constexpr auto kWait = std::chrono::seconds(5);

struct Closed {
    bool closeFrame = false;  // false: the socket just went away
    int code = 0;
    std::string reason;
};

class TestClient {
public:
    // Connects to 127.0.0.1:`port` over plain WebSocket, or over TLS with `tls`.
    explicit TestClient(std::uint16_t port, boost::asio::ssl::context* tls = nullptr);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    void sendText(const std::string& text);
    void sendBinary(const std::string& bytes);
    // Sends a close frame (1000) and nothing else, and waits for no answer: a client whose
    // reading stalled and that gives up.
    void sendCloseFrame();

    // Sends `op` with `fields` and returns the reply; pushes read meanwhile are kept.
    Json call(const std::string& op, Json fields = Json::object());
    // A call that must succeed.
    Json ok(const std::string& op, Json fields = Json::object());
    // The error code of a call that must fail.
    int code(const std::string& op, Json fields = Json::object());
    // The reply to request `id`; a negative id stands for a reply with "id": null.
    Json replyTo(std::int64_t id);

    // The next push of this kind, waiting for it if it has not come yet; other pushes stay.
    Json push(const std::string& kind);
    // Every push sent to this client before now: a ping is the barrier, since the server
    // queues everything for one connection in order.
    std::vector<Json> drain();
    bool hasPush(const std::string& kind) const;

    // Reads until the server ends the connection.
    Closed waitClosed();
    // Goes away without a close frame, as a phone that lost its network does.
    void dropConnection();
    // The next message, or nothing when the wait runs out or the connection ends.
    std::optional<Json> read();

    class Stream;  // the WebSocket stream, plain or TLS

private:
    std::unique_ptr<Stream> stream_;
    std::deque<Json> pushes_;
    std::int64_t nextId_ = 1;
};

}  // namespace qa::roomd::test
