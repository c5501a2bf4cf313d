#pragma once
// Every accepted connection comes in here first: the TLS handshake when the server has a
// certificate, then the opening HTTP request. A WebSocket upgrade goes on as a Session with
// that request; anything else is answered here from the HttpRoutes, request after request
// while the client keeps the connection alive.
//
// The HTTP side is held to the same bounds as the WebSocket side: the request line and
// headers to max_http_header_bytes and max_http_headers, the whole opening (TLS included) to
// the handshake timeout, each write to the idle timeout, the requests of one connection to
// messages_per_second, and the connections it answers count against max_connections. It
// runs on its network thread only and never touches the room state, so a stalled or
// malformed client costs a socket and a timer, never a room's time.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>

#include "roomservice/HttpRoutes.h"
#include "roomservice/Lane.h"
#include "roomservice/Session.h"

namespace qa::roomd {

template <class Stream>
class Doorway final : public std::enable_shared_from_this<Doorway<Stream>> {
public:
    Doorway(Lane& lane, std::string peer, Stream&& stream);
    ~Doorway();

    // Call on the network thread, with the doorway in a shared_ptr.
    void start();

private:
    enum class Phase { opening, reading, writing, lingering };

    void readRequest();
    void requestRead(boost::beast::error_code ec);
    // The status a request is refused with, or nullopt when it may be answered.
    std::optional<boost::beast::http::status> refusal(const HttpRequest& request);
    void upgrade(HttpRequest request);
    void answerLater(const HttpRequest& request, bool keepAlive);
    void respond(HttpResponse response, bool keepAlive);
    void refuse(boost::beast::http::status status, std::string_view text);
    template <class Response>
    void writeSome(std::shared_ptr<Response> out);
    void written(bool keepAlive);
    void linger();
    void drain();
    void arm(std::chrono::milliseconds after);
    void timedOut();
    void shut();

    Stream stream_;
    Lane& lane_;
    const std::string peer_;
    boost::asio::steady_timer timer_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser_;
    Phase phase_ = Phase::opening;
    bool timedOut_ = false;
    bool holdsPlace_ = false;  // one of max_connections while it answers
    bool handedOver_ = false;
    std::chrono::steady_clock::time_point windowStart_{};
    int requestsInWindow_ = 0;
    std::size_t drained_ = 0;
    char scratch_[512];
};

// On the bare connection, before any WebSocket and its corked writes: an HTTP response is
// written piece by piece as the client takes it.
extern template class Doorway<TcpSocket>;
extern template class Doorway<TlsSocket>;

}  // namespace qa::roomd
