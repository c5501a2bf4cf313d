// The page's room transport: the browser's own WebSocket. The browser does the TLS of wss://
// with its own certificate checks, and answers the server's pings itself. Its events arrive
// from the browser's event loop, between frames; each is posted to the device's io_context so
// that the client sees it inside a frame, like the desktop transport's completions.
#include "platform/roomclient/Transport.h"

#include <boost/asio/post.hpp>

#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

namespace qa {
namespace {

// clang-format off
EM_JS(int, qa_page_came_plain_from, (const char* host, int port), {
    let pageHost = location.hostname;
    if (pageHost.startsWith("[")) pageHost = pageHost.slice(1, -1);
    const pagePort = Number(location.port || (location.protocol === "https:" ? 443 : 80));
    return location.protocol === "http:" && pageHost === UTF8ToString(host) && pagePort === port ? 1 : 0;
});
// clang-format on

// The socket's own url(), so that a WebSocket of the page is opened to what the settings say.
std::string socketUrl(const ServerAddress& address) {
    const bool bracketed = address.host.find(':') != std::string::npos;
    std::string host = bracketed ? "[" + address.host + "]" : address.host;
    return std::string(address.secure ? "wss://" : "ws://") + host + ":" + std::to_string(address.port) +
           address.target;
}

class BrowserTransport : public Transport, public std::enable_shared_from_this<BrowserTransport> {
public:
    BrowserTransport(boost::asio::io_context& io, ServerAddress address, Callbacks callbacks)
        : io_(io), address_(std::move(address)), callbacks_(std::move(callbacks)) {}
    ~BrowserTransport() override { release(); }
    BrowserTransport(const BrowserTransport&) = delete;
    BrowserTransport& operator=(const BrowserTransport&) = delete;

    void open(OpenHandler done) override {
        opening_ = std::move(done);
        std::string url = socketUrl(address_);
        EmscriptenWebSocketCreateAttributes attributes;
        emscripten_websocket_init_create_attributes(&attributes);
        attributes.url = url.c_str();
        attributes.createOnMainThread = EM_TRUE;
        int socket = emscripten_websocket_new(&attributes);
        if (socket <= 0)
            return post(
                [](BrowserTransport& t) { t.failOpen("the browser refused the address " + socketUrl(t.address_)); });
        socket_ = socket;
        emscripten_websocket_set_onopen_callback(socket_, this, &BrowserTransport::opened);
        emscripten_websocket_set_onmessage_callback(socket_, this, &BrowserTransport::message);
        emscripten_websocket_set_onerror_callback(socket_, this, &BrowserTransport::error);
        emscripten_websocket_set_onclose_callback(socket_, this, &BrowserTransport::ended);
    }

    void send(std::string text) override {
        if (closed_ || socket_ <= 0) return;
        if (opening_) {
            queue_.push_back(std::move(text));
            return;
        }
        if (emscripten_websocket_send_utf8_text(socket_, text.c_str()) != EMSCRIPTEN_RESULT_SUCCESS)
            post([](BrowserTransport& t) { t.lose("the browser could not send on the WebSocket"); });
    }

    void close() override {
        closed_ = true;
        release();
    }

private:
    // The browser's handlers hold only `this`: release() unhooks them before the transport goes,
    // so none of them ever runs on a transport that is gone.
    static EM_BOOL opened(int, const EmscriptenWebSocketOpenEvent*, void* self) {
        static_cast<BrowserTransport*>(self)->post([](BrowserTransport& t) { t.onOpen(); });
        return EM_TRUE;
    }
    static EM_BOOL message(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
        // A text message arrives with its terminating zero counted.
        std::string text(reinterpret_cast<const char*>(e->data),
                         e->isText && e->numBytes > 0 ? e->numBytes - 1 : e->numBytes);
        static_cast<BrowserTransport*>(self)->post([text = std::move(text)](BrowserTransport& t) mutable {
            if (t.callbacks_.onMessage) t.callbacks_.onMessage(std::move(text));
        });
        return EM_TRUE;
    }
    static EM_BOOL error(int, const EmscriptenWebSocketErrorEvent*, void*) {
        // The browser tells nothing about an error; the close event that follows it ends things.
        return EM_TRUE;
    }
    static EM_BOOL ended(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
        std::string reason = "the connection ended (code " + std::to_string(e->code) +
                             (e->reason[0] ? ", " + std::string(e->reason) : "") + ")";
        static_cast<BrowserTransport*>(self)->post([reason = std::move(reason)](BrowserTransport& t) {
            if (t.opening_)
                return t.failOpen("cannot connect to " + t.address_.host + ":" + std::to_string(t.address_.port) +
                                  ": " + reason);
            t.lose(reason);
        });
        return EM_TRUE;
    }

    template <typename Step>
    void post(Step step) {
        boost::asio::post(io_, [self = shared_from_this(), step = std::move(step)]() mutable {
            if (!self->closed_) step(*self);
        });
    }

    void onOpen() {
        auto done = std::exchange(opening_, nullptr);
        if (done) done(std::nullopt);
        while (!closed_ && !queue_.empty()) {
            auto text = std::move(queue_.front());
            queue_.erase(queue_.begin());
            send(std::move(text));
        }
    }

    void failOpen(std::string why) {
        auto done = std::exchange(opening_, nullptr);
        close();
        if (done) done(std::move(why));
    }

    void lose(std::string reason) {
        auto onClosed = std::move(callbacks_.onClosed);
        close();
        if (onClosed) onClosed(std::move(reason));
    }

    void release() {
        if (socket_ <= 0) return;
        emscripten_websocket_close(socket_, 1000, "");
        emscripten_websocket_delete(socket_);
        socket_ = 0;
    }

    boost::asio::io_context& io_;
    ServerAddress address_;
    Callbacks callbacks_;
    OpenHandler opening_;
    std::vector<std::string> queue_;
    int socket_ = 0;
    bool closed_ = false;
};

}  // namespace

bool Transport::allowsPlain(const ServerAddress& address) {
    return address.isLoopback() || qa_page_came_plain_from(address.host.c_str(), address.port) != 0;
}

std::shared_ptr<Transport> Transport::make(boost::asio::io_context& io, const ServerAddress& address,
                                           const std::optional<std::filesystem::path>&, Callbacks callbacks) {
    return std::make_shared<BrowserTransport>(io, address, std::move(callbacks));
}

}  // namespace qa
