#pragma once
// A small WebSocket client for tests: it sends requests, waits for their replies and keeps
// the pushes that arrive meanwhile for the test to inspect. Every wait is bounded; a wait
// that runs out fails the test instead of hanging it.

#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without including it

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <type_traits>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qa::roomd::test {

using Json = nlohmann::ordered_json;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

inline constexpr auto kWait = std::chrono::seconds(5);

struct Closed {
    bool closeFrame = false;  // false: the socket just went away
    int code = 0;
    std::string reason;
};

template <class Stream>
class BasicTestClient {
public:
    explicit BasicTestClient(std::uint16_t port, asio::ssl::context* tls = nullptr)
        : ws_(makeStream(tls)) {
        auto& tcp = beast::get_lowest_layer(ws_);
        tcp.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        tcp.socket().set_option(asio::ip::tcp::no_delay(true));
        if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
            ws_.next_layer().handshake(asio::ssl::stream_base::client);
        }
        ws_.handshake("127.0.0.1", "/");
    }

    void sendText(const std::string& text) {
        ws_.text(true);
        ws_.write(asio::buffer(text));
    }

    void sendBinary(const std::string& bytes) {
        ws_.binary(true);
        ws_.write(asio::buffer(bytes));
    }

    // Sends `op` with `fields` and returns the reply; pushes read meanwhile are kept.
    Json call(const std::string& op, Json fields = Json::object()) {
        Json request{{"id", nextId_}, {"op", op}};
        for (auto& [k, v] : fields.items()) {
            request[k] = v;
        }
        sendText(request.dump());
        return replyTo(nextId_++);
    }

    // A call that must succeed.
    Json ok(const std::string& op, Json fields = Json::object()) {
        Json reply = call(op, std::move(fields));
        EXPECT_EQ(reply.value("ok", false), true) << op << " -> " << reply.dump();
        return reply;
    }

    // The error code of a call that must fail.
    int code(const std::string& op, Json fields = Json::object()) {
        Json reply = call(op, std::move(fields));
        EXPECT_EQ(reply.value("ok", true), false) << op << " -> " << reply.dump();
        return reply.value("code", 0);
    }

    // The reply to request `id`; a negative id stands for a reply with "id": null.
    Json replyTo(std::int64_t id) {
        const Json expected = id < 0 ? Json(nullptr) : Json(id);
        for (;;) {
            auto message = read();
            if (!message) {
                ADD_FAILURE() << "no reply to request " << id;
                return Json::object();
            }
            if (message->contains("push")) {
                pushes_.push_back(std::move(*message));
            } else if (message->contains("id") && (*message)["id"] == expected) {
                return *message;
            } else {
                ADD_FAILURE() << "unexpected message " << message->dump();
            }
        }
    }

    // The next push of this kind, waiting for it if it has not come yet; other pushes stay.
    Json push(const std::string& kind) {
        for (auto it = pushes_.begin(); it != pushes_.end(); ++it) {
            if ((*it)["push"] == kind) {
                Json found = std::move(*it);
                pushes_.erase(it);
                return found;
            }
        }
        for (;;) {
            auto message = read();
            if (!message) {
                ADD_FAILURE() << "no '" << kind << "' push";
                return Json::object();
            }
            if (message->value("push", "") == kind) {
                return *message;
            }
            pushes_.push_back(std::move(*message));
        }
    }

    // Every push sent to this client before now: a ping is the barrier, since the server
    // queues everything for one connection in order.
    std::vector<Json> drain() {
        call("ping");
        std::vector<Json> all(pushes_.begin(), pushes_.end());
        pushes_.clear();
        return all;
    }

    bool hasPush(const std::string& kind) const {
        for (const auto& p : pushes_) {
            if (p["push"] == kind) {
                return true;
            }
        }
        return false;
    }

    // Reads until the server ends the connection.
    Closed waitClosed() {
        for (;;) {
            beast::error_code ec;
            auto message = read(&ec);
            if (message) {
                continue;
            }
            // A close frame that arrived counts even when answering it failed because the
            // server had already torn the socket down.
            Closed c;
            c.closeFrame = ec == websocket::error::closed || ws_.reason().code != websocket::close_code::none;
            c.code = ws_.reason().code;
            c.reason = std::string(ws_.reason().reason.data(), ws_.reason().reason.size());
            return c;
        }
    }

    // Goes away without a close frame, as a phone that lost its network does.
    void dropConnection() {
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).close();
    }

    // The next message, or nothing when the wait runs out or the connection ends.
    std::optional<Json> read(beast::error_code* error = nullptr) {
        beast::flat_buffer buffer;
        bool done = false;
        beast::error_code ec;
        ws_.async_read(buffer, [&](beast::error_code e, std::size_t) {
            ec = e;
            done = true;
        });
        io_.restart();
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!done && io_.run_one_until(deadline) > 0) {
        }
        if (!done) {
            beast::get_lowest_layer(ws_).close();
            io_.restart();
            io_.run_for(std::chrono::seconds(1));
            ec = beast::error::timeout;
        }
        if (error != nullptr) {
            *error = ec;
        }
        if (ec) {
            return std::nullopt;
        }
        return Json::parse(beast::buffers_to_string(buffer.data()));
    }

private:
    websocket::stream<Stream> makeStream(asio::ssl::context* tls) {
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            (void)tls;
            return websocket::stream<Stream>(io_);
        } else {
            return websocket::stream<Stream>(io_, *tls);
        }
    }

    asio::io_context io_;
    websocket::stream<Stream> ws_;
    std::deque<Json> pushes_;
    std::int64_t nextId_ = 1;
};

using TestClient = BasicTestClient<beast::tcp_stream>;
using TlsTestClient = BasicTestClient<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace qa::roomd::test
