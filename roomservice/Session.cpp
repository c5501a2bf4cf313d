#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without including it

#include "roomservice/Session.h"

#include <algorithm>
#include <type_traits>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "roomservice/Errors.h"
#include "roomservice/Log.h"
#include "roomservice/Service.h"

namespace qa::roomd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

std::string describe(const beast::error_code& ec, const std::string& serverReason) {
    if (!serverReason.empty()) {
        return serverReason;
    }
    if (ec == websocket::error::closed) {
        return "closed by the client";
    }
    if (ec == beast::error::timeout) {
        return "idle timeout";
    }
    if (ec == websocket::error::message_too_big) {
        return "frame too big";
    }
    return ec.message();
}

}  // namespace

template <class Stream>
asio::awaitable<void> Session<Stream>::run([[maybe_unused]] std::shared_ptr<Session> self) {
    if (!co_await handshake()) {
        co_return;
    }
    if (!service_.admit(*this)) {
        log().warn("refused {}: server full", peer_);
        close(close_code::serverFull, "server full");
        co_return;
    }
    log().info("connection opened {}", peer_);
    std::string why;
    try {
        why = co_await readLoop();
    } catch (const std::exception& e) {
        // A fault of ours, not of the client: end this connection only, and say so once.
        log().error("connection {}: {}", peer_, e.what());
        why = "internal error";
        close(close_code::internal, "internal error");
    }
    service_.closed(*this);
    log().info("connection closed {}: {}", peer_, why);
}

template <class Stream>
asio::awaitable<bool> Session<Stream>::handshake() {
    beast::error_code ec;
    auto& tcp = beast::get_lowest_layer(ws_);
    if constexpr (std::is_same_v<Stream, TlsStream>) {
        tcp.expires_after(settings_.timeouts.handshake);
        co_await ws_.next_layer().async_handshake(asio::ssl::stream_base::server,
                                                  asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            log().debug("TLS handshake with {} failed: {}", peer_, ec.message());
            co_return false;
        }
    }
    tcp.expires_never();  // from here on the WebSocket keeps its own timeouts
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = settings_.timeouts.handshake;
    timeouts.idle_timeout = settings_.timeouts.idle;
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(beast::http::field::server, "qagame-roomd"); }));
    ws_.read_message_max(settings_.limits.maxFrameBytes);
    co_await ws_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        log().debug("WebSocket handshake with {} failed: {}", peer_, ec.message());
        co_return false;
    }
    co_return true;
}

template <class Stream>
asio::awaitable<std::string> Session<Stream>::readLoop() {
    beast::flat_buffer buffer;
    for (;;) {
        beast::error_code ec;
        co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            co_return describe(ec, endReason_);
        }
        std::string_view text(static_cast<const char*>(buffer.data().data()), buffer.size());
        service_.message(*this, text, ws_.got_text());
        buffer.consume(buffer.size());
    }
}

template <class Stream>
void Session<Stream>::send(Message message) {
    if (closing()) {
        return;
    }
    if (queuedBytes_ + message->size() > settings_.limits.maxQueuedBytes) {
        drop("send queue full");
        return;
    }
    queuedBytes_ += message->size();
    queue_.push_back(std::move(message));
    if (!writing_) {
        writeNext();
    }
}

template <class Stream>
void Session<Stream>::close(std::uint16_t code, std::string_view reason) {
    if (closing()) {
        return;
    }
    closeReason_.emplace(code);
    closeReason_->reason.assign(reason.data(), std::min<std::size_t>(reason.size(), closeReason_->reason.max_size()));
    endReason_ = std::string(reason);
    if (!writing_) {
        writeNext();
    }
}

template <class Stream>
void Session<Stream>::writeNext() {
    if (dropped_) {
        return;
    }
    if (queue_.empty()) {
        if (closeReason_ && !closeStarted_) {
            startClose();
        }
        return;
    }
    writing_ = true;
    ws_.text(true);
    ws_.async_write(asio::buffer(*queue_.front()),
                    [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->written(ec); });
}

template <class Stream>
void Session<Stream>::written(beast::error_code ec) {
    writing_ = false;
    queuedBytes_ -= queue_.front()->size();
    queue_.pop_front();
    if (ec) {
        drop(ec.message());
        return;
    }
    writeNext();
}

template <class Stream>
void Session<Stream>::startClose() {
    closeStarted_ = true;
    ws_.async_close(*closeReason_, [self = this->shared_from_this()](beast::error_code ec) {
        if (ec) {
            self->drop(self->endReason_);
        }
    });
}

template <class Stream>
void Session<Stream>::drop(std::string why) {
    if (dropped_) {
        return;
    }
    dropped_ = true;
    if (endReason_.empty()) {
        endReason_ = std::move(why);
    }
    beast::get_lowest_layer(ws_).close();
}

template class Session<PlainStream>;
template class Session<TlsStream>;

}  // namespace qa::roomd
