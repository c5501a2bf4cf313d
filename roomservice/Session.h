#pragma once
// One client connection: the WebSocket (over TLS when the server has a certificate), its
// handshake and idle timeouts, and its queue of unsent messages. Runs on the server's one
// thread as a coroutine that reads frames and hands each to the Service; writes go out one
// at a time from the queue. A queue over max_queued_bytes drops the connection: a client
// that stopped reading must not slow anyone else down or hold the server's memory.
//
// The session keeps itself alive (shared_ptr) while any of its operations is pending. It
// tells the Service exactly once that it has ended, when its read loop finishes.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "roomservice/Connection.h"
#include "roomservice/Settings.h"

namespace qa::roomd {

class Service;

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

template <class Stream>
class Session final : public Connection, public std::enable_shared_from_this<Session<Stream>> {
public:
    template <class... StreamArgs>
    Session(Service& service, const Settings& settings, std::string peer, StreamArgs&&... args)
        : ws_(std::forward<StreamArgs>(args)...), service_(service), settings_(settings), peer_(std::move(peer)) {}

    // `self` is this session: holding it in the coroutine keeps the session alive until
    // the coroutine ends.
    boost::asio::awaitable<void> run(std::shared_ptr<Session> self);

    void send(Message message) override;
    void close(std::uint16_t code, std::string_view reason) override;
    bool closing() const override { return closeReason_.has_value() || dropped_; }
    const std::string& peer() const override { return peer_; }

private:
    boost::asio::awaitable<bool> handshake();
    boost::asio::awaitable<std::string> readLoop();
    void writeNext();
    void written(boost::beast::error_code ec);
    void startClose();
    void drop(std::string why);

    boost::beast::websocket::stream<Stream> ws_;
    Service& service_;
    const Settings& settings_;
    std::string peer_;
    std::deque<Message> queue_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    std::optional<boost::beast::websocket::close_reason> closeReason_;
    bool closeStarted_ = false;
    bool dropped_ = false;
    std::string endReason_;  // why the server ended the connection, if it did
};

extern template class Session<PlainStream>;
extern template class Session<TlsStream>;

}  // namespace qa::roomd
