/*
 * Carries one accepted connection through an optional TLS handshake, then a loop of reading a
 * request, answering it and reading the next. The handshake, reads and writes hold a shared_ptr to
 * the doorway in their completion handlers, so it lives while one of them is pending. A single
 * timer guards the current step, and phase_ decides what its expiry does. The loop ends in a last
 * answer followed by a linger, in a plain close, or in an upgrade that moves the stream into a
 * Session.
 */
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without including it

#include "roomservice/Doorway.h"

#include <type_traits>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <fmt/format.h>

#include "roomservice/HttpChecks.h"
#include "roomservice/Log.h"
#include "roomservice/Parking.h"
#include "roomservice/Service.h"

namespace qa::roomd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// After a refusal the rest of what the client sent is read and thrown away for a moment, so
// the refusal reaches it instead of being lost to a reset.
constexpr auto kLinger = std::chrono::milliseconds(1000);
constexpr std::size_t kMaxDrainBytes = 1 << 20;

// Gives the TCP socket for either kind of stream, so cancelling, closing and draining are written
// once and act beneath TLS.
TcpSocket& socketOf(TcpSocket& stream) { return stream; }

auto& socketOf(TlsSocket& stream) { return beast::get_lowest_layer(stream).socket(); }

// Keeps a response and its serializer together during the write. The serializer refers to the
// response instead of copying it, so response must be declared first and the object must stay
// where it was built; writeSome() shares it by pointer.
template <class Response>
struct Outgoing {
    explicit Outgoing(Response r) : response(std::move(r)), serializer(response) {}
    Response response;
    http::response_serializer<typename Response::body_type> serializer;
};

}  // namespace

template <class Stream>
Doorway<Stream>::Doorway(Lane& lane, std::string peer, Stream&& stream)
    : stream_(std::move(stream)),
      lane_(lane),
      peer_(std::move(peer)),
      timer_(lane.network()),
      buffer_(lane.settings.limits.maxHttpHeaderBytes) {}

// Gives back a place still held on the ways out that skip linger() and upgrade(), such as a failed
// write. Those two clear holdsPlace_ as they release, so no place is returned twice.
template <class Stream>
Doorway<Stream>::~Doorway() {
    if (holdsPlace_) lane_.service.httpEnded();
}

template <class Stream>
void Doorway<Stream>::start() {
    arm(lane_.settings.timeouts.handshake);
    if constexpr (std::is_same_v<Stream, TlsSocket>) {
        stream_.async_handshake(asio::ssl::stream_base::server,
                                [self = this->shared_from_this()](beast::error_code ec) {
                                    if (ec) {
                                        log().debug("TLS handshake with {} failed: {}", self->peer_, ec.message());
                                        self->shut();
                                        return;
                                    }
                                    self->readRequest();
                                });
    } else {
        readRequest();
    }
}

// The whole request (line and headers) must arrive within the handshake timeout, the first
// one and every one after it.
template <class Stream>
void Doorway<Stream>::readRequest() {
    phase_ = Phase::reading;
    arm(lane_.settings.timeouts.handshake);
    // A parser takes a single message, so each request gets a fresh one. buffer_ is kept, because
    // it may already hold the start of a next request sent without waiting.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(lane_.settings.limits.maxHttpHeaderBytes));
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->requestRead(ec); });
}

template <class Stream>
void Doorway<Stream>::requestRead(beast::error_code ec) {
    // Tested before ec: timedOut() cancels the read, and the resulting error would otherwise end
    // in shut() with no answer.
    if (timedOut_) {
        refuse(http::status::request_timeout, "408 request timeout");
        return;
    }
    if (auto refused = readRefusal(ec)) {
        refuse(refused->status, refused->text);
        return;
    }
    if (ec) {
        shut();  // the client went away, between requests or in the middle of one
        return;
    }
    HttpRequest request = parser_->release();
    if (auto status = refusal(request)) {
        auto reason = http::obsolete_reason(*status);
        refuse(*status,
               fmt::format("{} {}", static_cast<unsigned>(*status), std::string_view(reason.data(), reason.size())));
        return;
    }
    if (beast::websocket::is_upgrade(request)) {
        upgrade(std::move(request));
        return;
    }
    // The place is asked for at the first plain request and kept for later ones. Upgrades have
    // branched off above, so a connection that opens with one never takes an HTTP place.
    if (!holdsPlace_ && !(holdsPlace_ = lane_.service.admitHttp())) {
        log().warn("refused {}: server full", peer_);
        refuse(http::status::service_unavailable, "503 server full");
        return;
    }
    bool keepAlive = request.keep_alive();
    std::string_view target(request.target().data(), request.target().size());
    // The query or fragment is cut off before comparing: in "/metrics?x=1" the '?' is at 8, which
    // leaves "/metrics". With neither character the whole target is compared.
    if (target.substr(0, target.find_first_of("?#")) == "/metrics" && !mayScrape(addressOf(peer_), lane_.settings)) {
        refuse(http::status::not_found, "404 not found");
        return;
    }
    if (lane_.routes.answersLater(request)) {
        answerLater(request, keepAlive);
        return;
    }
    respond(lane_.routes.answer(request), keepAlive);
}

// The answer comes back on this connection's own thread; meanwhile the doorway waits no
// longer than a write may take.
template <class Stream>
void Doorway<Stream>::answerLater(const HttpRequest& request, bool keepAlive) {
    // In this phase an expiry closes the socket. Left at reading, it would only cancel a read that
    // is not there and the wait would go on.
    phase_ = Phase::writing;
    arm(lane_.settings.timeouts.idle);
    lane_.routes.answerLater(request, [self = this->shared_from_this(), keepAlive](TextResponse response) {
        asio::dispatch(self->lane_.network(), [self, keepAlive, response = std::move(response)]() mutable {
            self->respond(std::move(response), keepAlive);
        });
    });
}

template <class Stream>
std::optional<http::status> Doorway<Stream>::refusal(const HttpRequest& request) {
    if (auto status = requestRefusal(request, parser_->is_done(), lane_.settings.limits)) return status;
    // The same one-second window and limit as the WebSocket side's messages.
    auto now = std::chrono::steady_clock::now();
    if (now - windowStart_ >= std::chrono::seconds(1)) {
        windowStart_ = now;
        requestsInWindow_ = 0;
    }
    // The request being judged is counted too: with a limit of 10, the tenth in a window passes
    // and the eleventh gets 429.
    if (++requestsInWindow_ > lane_.settings.limits.messagesPerSecond) return http::status::too_many_requests;
    return std::nullopt;
}

template <class Stream>
void Doorway<Stream>::upgrade(HttpRequest request) {
    if (!goodWebSocketKey(request)) {
        refuse(http::status::bad_request, "400 bad Sec-WebSocket-Key");
        return;
    }
    if (!originAllowed(request, std::is_same_v<Stream, TlsSocket>, lane_.settings)) {
        log().warn("refused {}: a page of another origin ({})", peer_,
                   logText(std::string(request[http::field::origin])));
        refuse(http::status::forbidden, "403 this page may not connect here");
        return;
    }
    // Cancelling does not recall a timer handler that is already queued, so handedOver_ makes
    // timedOut() return before it touches the stream moved out below.
    timer_.cancel();
    handedOver_ = true;
    if (std::exchange(holdsPlace_, false)) lane_.service.httpEnded();  // the session asks for its own
    auto session = std::make_shared<Session<CorkedStream<Stream>>>(lane_, peer_, std::move(stream_));
    session->start(request);
}

template <class Stream>
void Doorway<Stream>::refuse(http::status status, std::string_view text) {
    HttpRequest bare;
    bare.version(11);
    TextResponse response = textResponse(status, bare, text);
    if (status == http::status::method_not_allowed || status == http::status::not_implemented) {
        response.set(http::field::allow, "GET, HEAD");
    }
    response.keep_alive(false);
    log().debug("HTTP {} from {}: {}", static_cast<unsigned>(status), peer_, text);
    respond(std::move(response), false);
}

// The visitor builds an Outgoing for whichever response type the variant holds. keepAlive is
// stored in the response itself, where writeSome() reads it back after the last piece.
template <class Stream>
void Doorway<Stream>::respond(HttpResponse response, bool keepAlive) {
    phase_ = Phase::writing;
    timedOut_ = false;
    std::visit(
        [this, keepAlive](auto& r) {
            r.keep_alive(keepAlive);
            this->writeSome(std::make_shared<Outgoing<std::decay_t<decltype(r)>>>(std::move(r)));
        },
        response);
}

// Written a piece at a time, so a client that stops reading is dropped after the idle timeout
// without a piece getting through, however long the file.
template <class Stream>
template <class Response>
void Doorway<Stream>::writeSome(std::shared_ptr<Response> out) {
    arm(lane_.settings.timeouts.idle);
    http::async_write_some(stream_, out->serializer,
                           [self = this->shared_from_this(), out](beast::error_code ec, std::size_t) {
                               if (ec) {
                                   self->shut();
                               } else if (out->serializer.is_done()) {
                                   self->written(out->response.keep_alive());
                               } else {
                                   self->writeSome(out);
                               }
                           });
}

template <class Stream>
void Doorway<Stream>::written(bool keepAlive) {
    if (keepAlive) {
        readRequest();
    } else {
        linger();
    }
}

template <class Stream>
void Doorway<Stream>::linger() {
    phase_ = Phase::lingering;
    if (std::exchange(holdsPlace_, false)) lane_.service.httpEnded();  // answered: the place is free
    // Armed once here and not again by drain(), so the whole linger is held to kLinger however
    // steadily bytes arrive.
    arm(kLinger);
    beast::error_code ignored;
    socketOf(stream_).shutdown(asio::socket_base::shutdown_send, ignored);
    drain();
}

template <class Stream>
void Doorway<Stream>::drain() {
    socketOf(stream_).async_read_some(asio::buffer(scratch_),
                                      [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                                          self->drained_ += bytes;
                                          // The client closing its side shows up as ec. The total
                                          // is tested after adding, so up to 512 bytes, one
                                          // scratch_ full, can be read beyond the 1048576 allowed.
                                          if (ec || self->drained_ > kMaxDrainBytes) {
                                              self->shut();
                                          } else {
                                              self->drain();
                                          }
                                      });
}

// Replaces the previous deadline: expires_after cancels the pending wait, whose handler then gets
// an error and does nothing. The handler holds a weak_ptr, so a running timer does not keep a
// finished doorway alive.
template <class Stream>
void Doorway<Stream>::arm(std::chrono::milliseconds after) {
    timer_.expires_after(after);
    timer_.async_wait([weak = this->weak_from_this()](beast::error_code ec) {
        if (auto self = weak.lock(); self && !ec) self->timedOut();
    });
}

// A request that is late gets its 408 (the read is cancelled and answers it); a write or a
// linger that is late just ends.
template <class Stream>
void Doorway<Stream>::timedOut() {
    if (handedOver_) return;
    if (phase_ == Phase::reading) {
        timedOut_ = true;
        beast::error_code ignored;
        socketOf(stream_).cancel(ignored);
    } else {
        shut();
    }
}

// Can be called repeatedly, as errors are ignored. Closing makes pending operations complete with
// an error, and their handlers then let go of the doorway.
template <class Stream>
void Doorway<Stream>::shut() {
    timer_.cancel();
    beast::error_code ignored;
    socketOf(stream_).close(ignored);
}

// The member definitions are visible only here, so a Doorway over another stream type needs its
// own line here to link.
template class Doorway<TcpSocket>;
template class Doorway<TlsSocket>;

}  // namespace qa::roomd
