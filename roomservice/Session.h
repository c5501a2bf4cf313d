#pragma once
// One client connection: the WebSocket (over TLS when the server has a certificate), taken
// over from the Doorway that read its upgrade request, its handshake and idle timeouts, and
// its queue of unsent messages. The session lives on one network thread; the room state it
// speaks to is shared by every thread under the state lock, so a session has two faces:
//   - as a Connection it is called under the state lock, from any thread (send, close, the
//     rate window): on its own thread it delivers at once, from another it hands what it is
//     given to its lane's Outbox;
//   - as an Outlet it is called on its network thread, where it reads, and writes through a
//     CorkedStream: the frames handed over in one turn of that thread leave in one send.
// The read side parses a frame, runs it against the room state on its own thread (under the
// lock it needs: StateLock.h) and only then reads the next, so a client's requests run one
// after another and a client that sends faster than the server answers waits in its own socket,
// not in our memory. Between messages it waits for the next one with a buffer of a single byte,
// since a server holds many idle connections. Unsent bytes over max_queued_bytes drop the
// connection: a client that stopped reading must not slow anyone else down or hold the server's
// memory.
//
// Every pending operation holds the session (shared_ptr). It tells the Service exactly once
// that it has ended, when its reading ends. The WebSocket keeps only the handshake and close
// timeouts; its lane's Heartbeat pings a quiet connection and drops a silent one.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "roomservice/Connection.h"
#include "roomservice/CorkedStream.h"
#include "roomservice/Lane.h"
#include "roomservice/Outbox.h"

namespace qa::roomd {

struct Inbound;

// Plain connections sit on the bare socket, bound to its io_context's own executor type: the
// WebSocket keeps its own timeouts, and each of the many connections a server holds (and
// each of its pending operations) is the smaller for it. TLS needs a timeout for its own
// handshake first, which the Doorway gives it.
using TlsSocket = boost::beast::ssl_stream<boost::beast::tcp_stream>;
using PlainStream = CorkedStream<TcpSocket>;
using TlsStream = CorkedStream<TlsSocket>;

template <class Stream>
class Session final : public Connection, public Outlet, public std::enable_shared_from_this<Session<Stream>> {
public:
    // Takes over the connection the Doorway has read the upgrade request from.
    Session(Lane& lane, std::string peer, typename Stream::next_layer_type&& connection)
        : ws_(std::move(connection)), lane_(lane), service_(lane.service), peer_(std::move(peer)) {
        counted(+1);
    }
    ~Session() override { counted(-1); }

    // Answers the upgrade `request`; call on the network thread, with the session in a shared_ptr.
    void start(const boost::beast::http::request<boost::beast::http::empty_body>& request);

    // Connection, under the state lock.
    void send(Message message) override;
    void close(std::uint16_t code, std::string_view reason) override;
    bool closing() const override { return closeRequested_; }
    const std::string& peer() const override { return peer_; }

    // Outlet, on the network thread.
    void deliver(Message message) override;
    void closeWith(std::uint16_t code, const std::string& reason) override;
    bool keepAlive(std::chrono::steady_clock::time_point now) override;

private:
    // Tells the service that a session was made or is gone, so a leak can be seen.
    void counted(int delta);
    void accepted(boost::beast::error_code ec);
    // Runs one incoming frame under the lock it needs, then reads on.
    void request(Inbound frame);
    // A fault of ours in a request (out of memory) ends this connection only.
    void fault(const std::exception& e);
    void admit();
    void resume();
    void readHeader();
    void readBody();
    void bodyRead(boost::beast::error_code ec, std::size_t start, std::size_t bytes);
    void handleMessage();
    void readEnded(std::string why);
    void heard() {
        lastHeard_ = std::chrono::steady_clock::now();
        pinged_ = false;
    }
    void ping();
    void closeWhenReady();
    void startClose();
    void drop(std::string why);
    bool ended() const { return closeCode_ != 0 || dropped_; }
    const std::string& endReason() const {
        static const std::string none;
        return endReason_ ? *endReason_ : none;
    }
    void setEndReason(std::string why) { endReason_ = std::make_unique<std::string>(std::move(why)); }

    boost::beast::websocket::stream<Stream, false> ws_;  // no permessage-deflate
    Lane& lane_;
    // The lanes go before the network contexts whose handlers may still hold a session; the
    // service outlives both, so the session's last word goes to it directly.
    Service& service_;
    const std::string peer_;

    // Set under the state lock, read by the threads of the other members of a room.
    std::atomic<bool> closeRequested_{false};

    // Network thread.
    bool admitted_ = false;
    char firstByte_ = 0;
    std::string message_;          // the message being read
    std::uint16_t closeCode_ = 0;  // the close frame asked for, sent behind what is queued
    bool closeStarted_ = false;
    bool closeDone_ = false;
    bool dropped_ = false;
    bool parked_ = false;     // no read pending: the close handshake reads instead
    bool readEnded_ = false;  // the Service has been told
    // Why the server ended the connection, if it did; the close reason. Held apart, since
    // most connections never have one.
    std::unique_ptr<std::string> endReason_;
    std::chrono::steady_clock::time_point lastHeard_{};
    bool pinged_ = false;        // since the connection was last heard
    bool pingInFlight_ = false;  // a close waits for it: the WebSocket takes one at a time
};

extern template class Session<PlainStream>;
extern template class Session<TlsStream>;

}  // namespace qa::roomd
