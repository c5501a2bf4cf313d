#include "roomservice/Session.h"

#include <algorithm>
#include <type_traits>

#include <boost/asio/post.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "roomservice/Errors.h"
#include "roomservice/Log.h"
#include "roomservice/Service.h"

namespace qa::roomd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// How much a fragment of unknown length is read at a time.
constexpr std::size_t kReadStep = 256;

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
void Session<Stream>::counted(int delta) {
    if (delta > 0) {
        service_.sessionMade();
    } else {
        service_.sessionGone();
    }
}

template <class Stream>
void Session<Stream>::start(const beast::http::request<beast::http::empty_body>& request) {
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = lane_.settings.timeouts.handshake;
    timeouts.idle_timeout = websocket::stream_base::none();  // the lane's Heartbeat's job
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    // Pings and pongs are signs of life too; the callback runs inside our own reads.
    ws_.control_callback([this](websocket::frame_type, beast::string_view) { heard(); });
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(beast::http::field::server, "qagame-roomd"); }));
    ws_.read_message_max(lane_.settings.limits.maxFrameBytes);
    ws_.async_accept(request, [self = this->shared_from_this()](beast::error_code ec) { self->accepted(ec); });
}

template <class Stream>
void Session<Stream>::accepted(beast::error_code ec) {
    if (ec) {
        log().debug("WebSocket handshake with {} failed: {}", peer_, ec.message());
        return;
    }
    heard();
    lane_.heartbeat.watch(this->weak_from_this());
    admit();
    resume();
}

// What one room alone can answer runs beside the other threads' rooms; the rest holds the
// whole state. The state may change between the two holds, which the whole path allows for.
template <class Stream>
void Session<Stream>::request(Inbound frame) {
    bool answered = false;
    {
        SharedStateHold shared(service_.stateLock());
        if (Room* room = service_.roomAlone(*this, frame)) {
            Hold roomHold(room->lock());
            try {
                service_.message(*this, std::move(frame), *room);
            } catch (const std::exception& e) {
                fault(e);
            }
            answered = true;
        }
    }
    if (!answered) {
        StateHold alone(service_.stateLock());
        try {
            service_.message(*this, std::move(frame));
        } catch (const std::exception& e) {
            fault(e);
        }
    }
    resume();
}

// Under the state lock.
template <class Stream>
void Session<Stream>::fault(const std::exception& e) {
    log().error("connection {}: {}", peer_, logText(e.what()));
    close(close_code::internal, "internal error");
}

template <class Stream>
void Session<Stream>::admit() {
    StateHold alone(service_.stateLock());
    try {
        admitted_ = service_.admit(*this);
    } catch (const std::exception& e) {
        fault(e);
        return;
    }
    if (admitted_) {
        log().info("connection opened {}", peer_);
    } else {
        log().warn("refused {}: server full", peer_);
        close(close_code::serverFull, "server full");
    }
}

// Once the server has started to close, the close handshake reads on by itself (until the
// client's close frame), so the read side stops and ends with it.
template <class Stream>
void Session<Stream>::resume() {
    if (!admitted_) {
        return;
    }
    if (ended()) {
        parked_ = true;
        if (closeDone_ || dropped_) {
            readEnded(endReason());
        }
        return;
    }
    readHeader();
}

// Waits for the next message with a buffer of one byte: by then the WebSocket knows the
// message's kind and the frame's length, and the rest is read into a buffer of just that size.
template <class Stream>
void Session<Stream>::readHeader() {
    ws_.async_read_some(asio::buffer(&firstByte_, 1),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                            self->heard();
                            self->message_.assign(&self->firstByte_, bytes);
                            if (ec) {
                                self->readEnded(describe(ec, self->endReason()));
                            } else {
                                self->readBody();
                            }
                        });
}

template <class Stream>
void Session<Stream>::readBody() {
    if (ws_.is_message_done()) {
        handleMessage();
        return;
    }
    std::size_t start = message_.size();
    std::size_t step = ws_.read_size_hint(kReadStep);
    message_.resize(start + step);
    ws_.async_read_some(asio::buffer(message_.data() + start, step),
                        [self = this->shared_from_this(), start](beast::error_code ec, std::size_t bytes) {
                            self->bodyRead(ec, start, bytes);
                        });
}

template <class Stream>
void Session<Stream>::bodyRead(beast::error_code ec, std::size_t start, std::size_t bytes) {
    heard();
    message_.resize(start + bytes);
    if (ec) {
        readEnded(describe(ec, endReason()));
        return;
    }
    readBody();
}

template <class Stream>
void Session<Stream>::handleMessage() {
    Inbound frame;
    try {
        frame = readFrame(message_, ws_.got_text(), lane_.settings.limits);
    } catch (const std::exception& e) {
        // A fault of ours, not of the client: end this connection only, and say so once.
        log().error("connection {}: {}", peer_, logText(e.what()));
        closeWith(close_code::internal, "internal error");
        readEnded("internal error");
        return;
    }
    std::string().swap(message_);
    request(std::move(frame));
}

template <class Stream>
void Session<Stream>::readEnded(std::string why) {
    if (std::exchange(readEnded_, true)) {
        return;
    }
    // Posted: the end may be found inside a delivery, under the state lock already.
    asio::post(lane_.network(), [self = this->shared_from_this()] {
        StateHold alone(self->service_.stateLock());
        self->service_.closed(*self);
    });
    log().info("connection closed {}: {}", peer_, why);
}

// On its own thread a session delivers at once, unless what other threads queued for the
// lane still waits: then the message queues behind it, and the lane's thread runs it all
// outside the state lock.
template <class Stream>
void Session<Stream>::send(Message message) {
    if (closeRequested_) {
        return;
    }
    if (lane_.onThread() && lane_.outbox.empty()) {
        deliver(std::move(message));
    } else {
        lane_.outbox.send(this->shared_from_this(), std::move(message));
    }
}

template <class Stream>
void Session<Stream>::close(std::uint16_t code, std::string_view reason) {
    if (closeRequested_.exchange(true, std::memory_order_relaxed)) {
        return;
    }
    if (lane_.onThread() && lane_.outbox.empty()) {
        closeWith(code, std::string(reason));
    } else {
        lane_.outbox.close(this->shared_from_this(), code, reason);
    }
}

template <class Stream>
void Session<Stream>::deliver(Message message) {
    if (ended()) {
        return;
    }
    auto& out = ws_.next_layer();
    if (out.pendingBytes() + message->size() > lane_.settings.limits.maxQueuedBytes) {
        drop("send queue full");
        return;
    }
    out.writeText(*message);
}

template <class Stream>
void Session<Stream>::closeWith(std::uint16_t code, const std::string& reason) {
    if (ended()) {
        return;
    }
    closeCode_ = code;
    setEndReason(reason);
    closeWhenReady();
}

// The close frame goes behind every frame already written; the WebSocket takes one control
// frame at a time, so it waits for a ping in flight.
template <class Stream>
void Session<Stream>::closeWhenReady() {
    if (closeCode_ != 0 && !closeStarted_ && !pingInFlight_ && !dropped_) {
        startClose();
    }
}

// Silence past half the idle timeout earns one ping; past the whole of it, the connection is
// taken for lost. A connection that is closing still counts its silence, so a client that
// neither reads nor answers cannot hold it open. A ping stuck behind a stalled write stays
// the only one: the WebSocket keeps one waiting ping, and a second would overwrite the
// first one's handler, and with it the last hold on this session.
template <class Stream>
bool Session<Stream>::keepAlive(std::chrono::steady_clock::time_point now) {
    if (dropped_ || closeDone_) {
        return false;
    }
    auto silence = now - lastHeard_;
    if (silence >= lane_.heartbeat.idle()) {
        drop("idle timeout");
        return false;
    }
    if (silence >= lane_.heartbeat.idle() / 2 && !pinged_ && !pingInFlight_ && closeCode_ == 0) {
        ping();
    }
    return true;
}

template <class Stream>
void Session<Stream>::ping() {
    pinged_ = true;
    pingInFlight_ = true;
    ws_.async_ping({}, [self = this->shared_from_this()](beast::error_code ec) {
        self->pingInFlight_ = false;
        if (ec) {
            self->drop(ec.message());
        } else {
            self->closeWhenReady();
        }
    });
}

template <class Stream>
void Session<Stream>::startClose() {
    closeStarted_ = true;
    websocket::close_reason reason(closeCode_);
    std::string_view text(endReason());  // a const char* picks the assign that copies
    reason.reason.assign(text.data(), std::min<std::size_t>(text.size(), reason.reason.max_size()));
    ws_.async_close(reason, [self = this->shared_from_this()](beast::error_code ec) {
        self->closeDone_ = true;
        if (ec) {
            self->drop(self->endReason());
        } else if (self->parked_) {
            self->readEnded(self->endReason());
        }
    });
}

template <class Stream>
void Session<Stream>::drop(std::string why) {
    if (dropped_) {
        return;
    }
    dropped_ = true;
    if (endReason().empty()) {
        setEndReason(std::move(why));
    }
    if (parked_) {
        readEnded(endReason());
    }
    beast::close_socket(beast::get_lowest_layer(ws_));
}

template class Session<PlainStream>;
template class Session<TlsStream>;

}  // namespace qa::roomd
