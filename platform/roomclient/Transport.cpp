/*
 * Carries text messages over one WebSocket, as a chain of Boost.Beast operations in which each
 * completion handler starts the next step. A template parameter picks the plain or the TLS stream,
 * and the steps are shared but for the TLS handshake. Three members steer them: opening_ is set
 * until the open is decided, writing_ while a write is in flight, and closed_ stops each handler
 * that still arrives after the end. Failures leave through failOpen() before the connection is
 * open and through lose() afterwards.
 */
#include "platform/roomclient/Transport.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <deque>
#include <stdexcept>

namespace qa {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Reaching the server (TCP and TLS) and the WebSocket handshake each get this long.
constexpr auto openTimeout = std::chrono::seconds(10);
// The server pings quiet connections; silence this long means the server or the path is gone.
constexpr auto idleTimeout = std::chrono::seconds(30);
// Snapshots of big rooms exceed the server's limit for client frames.
constexpr std::size_t maxMessageBytes = 16 * 1024 * 1024;

template <bool Secure>
struct Streams;

template <>
struct Streams<false> {
    Streams(asio::io_context& io, const std::optional<std::filesystem::path>&) : ws(io) {}
    websocket::stream<beast::tcp_stream> ws;
};

ssl::context makeTlsContext(const std::optional<std::filesystem::path>& caFile) {
    ssl::context context(ssl::context::tls_client);
    context.set_verify_mode(ssl::verify_peer);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    boost::system::error_code ec;
    // A given CA file replaces the system store instead of adding to it. Either failure throws out
    // of the constructor, and so out of Transport::make, before open() can run.
    if (caFile) {
        context.load_verify_file(caFile->string(), ec);
        if (ec) throw std::runtime_error("cannot use the CA file " + caFile->string() + ": " + ec.message());
    } else {
        context.set_default_verify_paths(ec);
        if (ec) throw std::runtime_error("cannot use the system certificate store: " + ec.message());
    }
    return context;
}

template <>
struct Streams<true> {
    Streams(asio::io_context& io, const std::optional<std::filesystem::path>& caFile)
        : context(makeTlsContext(caFile)), ws(io, context) {}
    // Declared before ws since members are built in that order and destroyed in reverse: the
    // stream needs the context for its whole life.
    ssl::context context;
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
};

std::string describeEnd(const beast::error_code& ec, const websocket::close_reason& reason) {
    // A close frame from the server gives error::closed and fills in the reason: code 1001 with
    // the text restart reads as "closed by the server (1001 restart)". Other ends, such as a
    // timeout, give the error's own text.
    if (ec != websocket::error::closed) return ec.message();
    std::string text = "closed by the server (" + std::to_string(reason.code);
    if (!reason.reason.empty()) text += " " + std::string(reason.reason.c_str());
    return text + ")";
}

template <bool Secure>
class WebSocketTransport final : public Transport, public std::enable_shared_from_this<WebSocketTransport<Secure>> {
public:
    WebSocketTransport(asio::io_context& io, ServerAddress address, const std::optional<std::filesystem::path>& caFile,
                       Callbacks callbacks)
        : address_(std::move(address)), callbacks_(std::move(callbacks)), resolver_(io), streams_(io, caFile) {}

    void open(OpenHandler done) override {
        opening_ = std::move(done);
        resolver_.async_resolve(
            address_.host, std::to_string(address_.port),
            [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type found) {
                self->onResolved(ec, std::move(found));
            });
    }

    void send(std::string text) override {
        if (closed_) return;
        queue_.push_back(std::move(text));
        // While opening_ is set the text waits for handshake() to start the queue; while writing_
        // is set the write handler picks it up. This relies on open() having been called first.
        if (!opening_ && !writing_) writeNext();
    }

    void close() override {
        if (closed_) return;
        // Set first because handlers of the operations cancelled below still run later and stop at
        // this flag.
        closed_ = true;
        callbacks_ = {};
        opening_ = nullptr;
        resolver_.cancel();
        beast::get_lowest_layer(streams_.ws).close();
    }

private:
    auto& ws() { return streams_.ws; }
    auto& tcpLayer() { return beast::get_lowest_layer(streams_.ws); }

    void onResolved(beast::error_code ec, tcp::resolver::results_type found) {
        if (closed_) return;
        if (ec) return failOpen("cannot resolve " + address_.host + ": " + ec.message());
        std::vector<tcp::endpoint> endpoints;
        for (const auto& entry : found) {
            // "localhost" may resolve elsewhere on a strange host; plain text stays on this machine.
            if (Secure || entry.endpoint().address().is_loopback()) endpoints.push_back(entry.endpoint());
        }
        if (endpoints.empty()) return failOpen(address_.host + " does not resolve to a loopback address");
        // One deadline spans the TCP connect and the TLS handshake, as it is not renewed between
        // them. The name lookup has already finished and does not count.
        tcpLayer().expires_after(openTimeout);
        tcpLayer().async_connect(endpoints, [self = this->shared_from_this()](
                                                beast::error_code e, const tcp::endpoint&) { self->onConnected(e); });
    }

    void onConnected(beast::error_code ec) {
        if (closed_) return;
        if (ec)
            return failOpen("cannot connect to " + address_.host + ":" + std::to_string(address_.port) + ": " +
                            ec.message());
        if constexpr (Secure) {
            if (auto problem = prepareTls()) return failOpen(*problem);
            ws().next_layer().async_handshake(
                ssl::stream_base::client, [self = this->shared_from_this()](beast::error_code e) {
                    if (self->closed_) return;
                    if (e)
                        return self->failOpen("TLS handshake with " + self->address_.host + " failed: " + e.message());
                    self->handshake();
                });
        } else {
            handshake();
        }
    }

    // Server name indication and the host name (or IP) the certificate must carry.
    std::optional<std::string> prepareTls() {
        SSL* ssl = ws().next_layer().native_handle();
        boost::system::error_code ec;
        asio::ip::make_address(address_.host, ec);
        const bool isIp = !ec;
        // An IP literal is matched against the IP entries of the certificate and sends no server
        // name, because SNI carries only DNS names.
        if (isIp) {
            if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address_.host.c_str()) != 1) {
                return "cannot check certificates for " + address_.host;
            }
            return std::nullopt;
        }
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set1_host(ssl, address_.host.c_str()) != 1 ||
            SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                     const_cast<char*>(address_.host.c_str())) != 1) {
            return "cannot check certificates for " + address_.host;
        }
        return std::nullopt;
    }

    void handshake() {
        // The WebSocket stream keeps its own timers from here on. The TCP deadline, left armed,
        // would cut the connection 10 seconds after the connect began.
        tcpLayer().expires_never();
        ws().set_option(websocket::stream_base::timeout{openTimeout, idleTimeout, true});
        ws().read_message_max(maxMessageBytes);
        ws().text(true);
        // A colon marks an IPv6 literal, which is stored without brackets: ::1 with port 8080
        // becomes [::1]:8080 in the Host header.
        const bool bracketed = address_.host.find(':') != std::string::npos;
        const std::string host =
            (bracketed ? "[" + address_.host + "]" : address_.host) + ":" + std::to_string(address_.port);
        ws().async_handshake(host, address_.target, [self = this->shared_from_this()](beast::error_code ec) {
            if (self->closed_) return;
            if (ec)
                return self->failOpen("WebSocket handshake with " + self->address_.host + " failed: " + ec.message());
            // Emptied before the call, so a send() inside done can start the queue itself,
            // earliest text first. done may also close the transport, hence the second look at
            // closed_.
            auto done = std::exchange(self->opening_, nullptr);
            done(std::nullopt);
            if (self->closed_) return;
            self->readNext();
            // done may have started a write already, and the stream allows one async_write at a
            // time.
            if (!self->writing_ && !self->queue_.empty()) self->writeNext();
        });
    }

    // Takes the handler out before close() clears it and calls it last, so it finds the transport
    // already closed. onClosed stays silent, as close() drops it too.
    void failOpen(std::string why) {
        auto done = std::exchange(opening_, nullptr);
        close();
        if (done) done(std::move(why));
    }

    void readNext() {
        ws().async_read(buffer_,
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (closed_) return;
        if (ec) return lose(describeEnd(ec, ws().reason()));
        std::string text = beast::buffers_to_string(buffer_.data());
        // async_read appends to the buffer, so without this the next message would arrive joined
        // to this one.
        buffer_.consume(buffer_.size());
        callbacks_.onMessage(std::move(text));
        if (!closed_) readNext();
    }

    void writeNext() {
        writing_ = true;
        // The buffer only points at the front string, which must stay in place until the handler
        // pops it. A push_back on a deque does not move its elements, so send() may run meanwhile.
        ws().async_write(asio::buffer(queue_.front()),
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             if (self->closed_) return;
                             if (ec) return self->lose(ec.message());
                             self->queue_.pop_front();
                             self->writing_ = false;
                             if (!self->queue_.empty()) self->writeNext();
                         });
    }

    // A broken connection can fail both the read and the write. The first to get here closes and
    // the other stops at closed_, so onClosed runs once; it is moved out beforehand because
    // close() empties callbacks_.
    void lose(std::string reason) {
        auto onClosed = std::move(callbacks_.onClosed);
        close();
        if (onClosed) onClosed(std::move(reason));
    }

    ServerAddress address_;
    Callbacks callbacks_;
    OpenHandler opening_;
    tcp::resolver resolver_;
    Streams<Secure> streams_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    bool writing_ = false;
    bool closed_ = false;
};

}  // namespace

// Judges the host text alone; onResolved() checks the endpoints it resolves to for plain
// connections.
bool Transport::allowsPlain(const ServerAddress& address) { return address.isLoopback(); }

std::shared_ptr<Transport> Transport::make(asio::io_context& io, const ServerAddress& address,
                                           const std::optional<std::filesystem::path>& caFile, Callbacks callbacks) {
    // The object must be owned by a shared_ptr, since open() calls shared_from_this(). The plain
    // variant ignores caFile.
    if (address.secure) return std::make_shared<WebSocketTransport<true>>(io, address, caFile, std::move(callbacks));
    return std::make_shared<WebSocketTransport<false>>(io, address, caFile, std::move(callbacks));
}

}  // namespace qa
