/*
 * Talks to the room server over a real WebSocket, plain or TLS, one blocking step at a time. A
 * request gets the next id and goes out as JSON; messages are then read until the reply with that
 * id comes, and pushes met on the way are kept in arrival order. Asking for a push looks through
 * the kept ones first and reads on only if none fits. Nothing is read between calls, so a push is
 * seen only once some call reads it. Failures are recorded in the running test, and the call
 * returns an empty object.
 */
#include "tests/roomservice/TestClient.h"

#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without including it

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <type_traits>

namespace qa::roomd::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// Hides the type of the layer under the WebSocket, so that the client can choose between plain TCP
// and TLS at run time.
class TestClient::Stream {
public:
    virtual ~Stream() = default;
    virtual void write(const std::string& bytes, bool text) = 0;
    // Bytes under the WebSocket, as they stand.
    virtual void writeRaw(std::string_view bytes) = 0;
    // The next message's bytes; nothing on a timeout or the connection's end, told by `ec`.
    virtual std::optional<std::string> read(beast::error_code& ec) = 0;
    // How the connection ended, after a read failed with `ec`.
    virtual Closed closedBy(const beast::error_code& ec) const = 0;
    // Ends the TCP connection without a WebSocket close frame, as a lost network would.
    virtual void drop() = 0;
};

namespace {

template <class Layer>
class StreamOver final : public TestClient::Stream {
public:
    // Connects from the bottom up: TCP, then TLS if there is any, then the WebSocket upgrade. Each
    // step throws on failure, so an object that exists is connected. The TLS layer needs a
    // non-null context.
    StreamOver(std::uint16_t port, asio::ssl::context* tls) : ws_(make(tls)) {
        auto& tcp = beast::get_lowest_layer(ws_);
        tcp.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        tcp.socket().set_option(asio::ip::tcp::no_delay(true));
        if constexpr (!std::is_same_v<Layer, beast::tcp_stream>)
            ws_.next_layer().handshake(asio::ssl::stream_base::client);
        ws_.handshake("127.0.0.1", "/");
    }

    void write(const std::string& bytes, bool text) override {
        ws_.text(text);
        ws_.write(asio::buffer(bytes));
    }

    void writeRaw(std::string_view bytes) override {
        // Writes below the WebSocket framing but above TLS, so on a TLS connection the bytes are
        // still encrypted.
        asio::write(ws_.next_layer(), asio::buffer(bytes.data(), bytes.size()));
    }

    // Reads asynchronously and runs the context itself, because a blocking read could not be given
    // up after kWait.
    std::optional<std::string> read(beast::error_code& ec) override {
        beast::flat_buffer buffer;
        bool done = false;
        ws_.async_read(buffer, [&](beast::error_code e, std::size_t) {
            ec = e;
            done = true;
        });
        // A context that has run out of work stays stopped; without this the next read would run
        // no handler and look like a timeout.
        io_.restart();
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!done && io_.run_one_until(deadline) > 0) {
        }
        if (!done) {
            // The handler refers to locals of this function. Closing the socket cancels the read,
            // and the short run lets the handler finish before they go out of scope; ec is set
            // afterwards because the handler writes to it too.
            beast::get_lowest_layer(ws_).close();
            io_.restart();
            io_.run_for(std::chrono::seconds(1));
            ec = beast::error::timeout;
        }
        if (ec) return std::nullopt;
        return beast::buffers_to_string(buffer.data());
    }

    Closed closedBy(const beast::error_code& ec) const override {
        // A close frame that arrived counts even when answering it failed because the server
        // had already torn the socket down.
        Closed c;
        c.closeFrame = ec == websocket::error::closed || ws_.reason().code != websocket::close_code::none;
        c.code = ws_.reason().code;
        c.reason = std::string(ws_.reason().reason.data(), ws_.reason().reason.size());
        return c;
    }

    void drop() override {
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).close();
    }

private:
    websocket::stream<Layer> make(asio::ssl::context* tls) {
        if constexpr (std::is_same_v<Layer, beast::tcp_stream>) {
            (void)tls;
            return websocket::stream<Layer>(io_);
        } else {
            return websocket::stream<Layer>(io_, *tls);
        }
    }

    // Declared before ws_, which is built on it: members are made in this order and destroyed in
    // reverse.
    asio::io_context io_;
    websocket::stream<Layer> ws_;
};

}  // namespace

TestClient::TestClient(std::uint16_t port, asio::ssl::context* tls) {
    if (tls)
        stream_ = std::make_unique<StreamOver<beast::ssl_stream<beast::tcp_stream>>>(port, tls);
    else
        stream_ = std::make_unique<StreamOver<beast::tcp_stream>>(port, nullptr);
}

// Defined here, where Stream is a complete type that can be deleted.
TestClient::~TestClient() = default;

void TestClient::sendText(const std::string& text) { stream_->write(text, true); }

void TestClient::sendBinary(const std::string& bytes) { stream_->write(bytes, false); }

void TestClient::sendCloseFrame() {
    // FIN + close, masked, two bytes of payload: the code 1000 (0x03e8) under the mask 01 02 03 04.
    stream_->writeRaw(std::string_view("\x88\x82\x01\x02\x03\x04\x02\xea", 8));
}

// The fields are copied over the request last, so one named "id" would replace the number that
// replyTo() waits for.
Json TestClient::call(const std::string& op, Json fields) {
    Json request{{"id", nextId_}, {"op", op}};
    for (auto& [k, v] : fields.items()) request[k] = v;
    sendText(request.dump());
    return replyTo(nextId_++);
}

Json TestClient::ok(const std::string& op, Json fields) {
    Json reply = call(op, std::move(fields));
    EXPECT_EQ(reply.value("ok", false), true) << op << " -> " << reply.dump();
    return reply;
}

int TestClient::code(const std::string& op, Json fields) {
    Json reply = call(op, std::move(fields));
    // A reply without "ok" counts as a success here and so fails the check; ok() takes the
    // opposite default.
    EXPECT_EQ(reply.value("ok", true), false) << op << " -> " << reply.dump();
    return reply.value("code", 0);
}

// A negative id stands for a reply whose id is null.
Json TestClient::replyTo(std::int64_t id) {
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

Json TestClient::push(const std::string& kind) {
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
        if (message->value("push", "") == kind) return *message;
        pushes_.push_back(std::move(*message));
    }
}

// The ping serves as a marker: reading up to its reply collects every push that arrived ahead of
// it.
std::vector<Json> TestClient::drain() {
    call("ping");
    std::vector<Json> all(pushes_.begin(), pushes_.end());
    pushes_.clear();
    return all;
}

// Looks only at pushes already kept and reads nothing from the connection.
bool TestClient::hasPush(const std::string& kind) const {
    for (const auto& p : pushes_)
        if (p["push"] == kind) return true;
    return false;
}

// Throws away messages still on their way until a read fails; a timeout ends the wait as well.
Closed TestClient::waitClosed() {
    for (;;) {
        beast::error_code ec;
        if (!stream_->read(ec)) return stream_->closedBy(ec);
    }
}

void TestClient::dropConnection() { stream_->drop(); }

std::optional<Json> TestClient::read() {
    beast::error_code ec;
    auto bytes = stream_->read(ec);
    if (!bytes) return std::nullopt;
    return Json::parse(*bytes);
}

}  // namespace qa::roomd::test
