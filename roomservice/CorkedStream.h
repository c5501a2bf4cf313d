#pragma once
// The WebSocket's next layer: a stream whose writes are gathered and leave together. What
// one turn of the network thread's loop writes to a connection (a reply and the pushes
// queued behind it, a burst of pushes to one member, the WebSocket's own control frames)
// goes out in one write once the turn's other work has run, so it costs one system call
// instead of one each. Our text frames are appended whole by writeText(), without a
// WebSocket write operation per message; the WebSocket's own writes land in the same bytes,
// in order, so frames never interleave.
//
// A write completes at once and whole: from then on the bytes are the stream's to send, and
// pendingBytes() tells how far the peer is behind. A failed send closes the transport, so
// the reads fail and the connection ends.
//
// On a bare socket, a read once the socket has been drained waits for it to be readable
// instead of trying first and finding nothing: a connection between messages costs one read
// per message, not two. Whenever the socket is known drained a wait is queued at once, so no
// wake-up of the socket goes unseen while the connection is busy elsewhere. TLS keeps its
// plain reads, since decrypted bytes may already wait inside it.
//
// The inner stream and the gathered bytes live in a shared state, so a flush posted for a
// connection that ends meanwhile still finds them. One network thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace qa::roomd {

using TcpSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

// The header of one unmasked, final text frame (a server's) carrying `length` bytes.
std::string_view textFrameHeader(std::size_t length, char (&out)[10]);

template <class Inner>
class CorkedStream {
public:
    using next_layer_type = Inner;
    using executor_type = typename Inner::executor_type;

    template <class... Args>
    explicit CorkedStream(Args&&... args) : state_(std::make_shared<State>(std::forward<Args>(args)...)) {
        if constexpr (kBareSocket) {
            boost::beast::error_code ignored;
            state_->inner.non_blocking(true, ignored);  // our own reads must never block
        }
    }

    executor_type get_executor() { return state_->inner.get_executor(); }
    Inner& next_layer() { return state_->inner; }
    const Inner& next_layer() const { return state_->inner; }

    // Appends one whole text frame holding `payload`.
    void writeText(std::string_view payload) {
        char header[10];
        State& s = *state_;
        if (s.broken) {
            return;
        }
        std::string& out = s.unsent().out;
        out.append(textFrameHeader(payload.size(), header));
        out.append(payload);
        scheduleFlush();
    }
    std::size_t pendingBytes() const {
        const auto& p = state_->pending;
        return p ? p->out.size() + p->sending.size() : 0;
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
            [this](auto handler, const Buffers& bufs) {
                std::size_t bytes = 0;
                State& s = *state_;
                for (auto it = boost::asio::buffer_sequence_begin(bufs); it != boost::asio::buffer_sequence_end(bufs);
                     ++it) {
                    boost::asio::const_buffer b = *it;
                    if (!s.broken) {
                        s.unsent().out.append(static_cast<const char*>(b.data()), b.size());
                    }
                    bytes += b.size();
                }
                scheduleFlush();
                boost::asio::post(get_executor(), [handler = std::move(handler), bytes]() mutable {
                    handler(boost::beast::error_code{}, bytes);
                });
            },
            token, buffers);
    }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        if constexpr (kBareSocket) {
            return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
                [this](auto handler, const Buffers& bufs) { startRead(state_, bufs, std::move(handler), true); }, token,
                buffers);
        } else {
            return state_->inner.async_read_some(buffers, std::forward<Token>(token));
        }
    }

    // Calls `handler(error_code)` once every byte written so far has been handed to the
    // inner stream, or sending has failed.
    template <class Handler>
    void whenFlushed(Handler handler) {
        State& s = *state_;
        if (!s.pending) {
            boost::asio::post(get_executor(), [handler = std::move(handler)]() mutable { handler({}); });
            return;
        }
        auto shared = std::make_shared<Handler>(std::move(handler));
        s.pending->flushed = [shared](boost::beast::error_code ec) { (*shared)(ec); };
    }

private:
    static constexpr bool kBareSocket = std::is_same_v<Inner, TcpSocket>;

    // A read that waits for the socket to become readable.
    struct State;
    struct ParkedRead {
        virtual ~ParkedRead() = default;
        virtual void resume(const std::shared_ptr<State>& state) = 0;
    };

    // What waits to be sent, while anything does: most connections are quiet, and hold none.
    struct Pending {
        std::string out;                                        // written, not yet handed to the inner stream
        std::string sending;                                    // in the inner stream's write
        std::function<void(boost::beast::error_code)> flushed;  // whenFlushed()'s handler
    };

    struct State {
        template <class... Args>
        explicit State(Args&&... args) : inner(std::forward<Args>(args)...) {}
        Pending& unsent() {
            if (!pending) {
                pending = std::make_unique<Pending>();
            }
            return *pending;
        }
        Inner inner;
        std::unique_ptr<Pending> pending;
        bool flushPosted = false;
        bool broken = false;   // a send failed: nothing more goes out
        bool readable = true;  // not known drained: a read tries at once
        bool waiting = false;  // a wait for readability is queued
        std::unique_ptr<ParkedRead> parked;
    };

    void scheduleFlush() {
        State& s = *state_;
        if (s.flushPosted || !s.pending || !s.pending->sending.empty() || s.pending->out.empty()) {
            return;  // a write in progress sends what gathers meanwhile when it completes
        }
        s.flushPosted = true;
        boost::asio::post(get_executor(), [state = state_] {
            state->flushPosted = false;
            flush(state);
        });
    }

    static void flush(const std::shared_ptr<State>& state) {
        State& s = *state;
        if (!s.pending) {
            return;  // it failed meanwhile
        }
        Pending& p = *s.pending;
        if (p.out.empty()) {
            // All sent: the memory goes back.
            auto done = std::move(p.flushed);
            s.pending.reset();
            if (done) {
                done({});
            }
            return;
        }
        p.sending.swap(p.out);
        boost::asio::async_write(s.inner, boost::asio::buffer(p.sending),
                                 [state](boost::beast::error_code ec, std::size_t) {
                                     state->pending->sending.clear();  // its memory serves the next write
                                     if (ec) {
                                         failed(*state, ec);
                                     } else {
                                         flush(state);
                                     }
                                 });
    }

    static void failed(State& s, boost::beast::error_code ec) {
        s.broken = true;
        auto done = std::move(s.pending->flushed);
        s.pending.reset();
        boost::beast::close_socket(boost::beast::get_lowest_layer(s.inner));
        if (done) {
            done(ec);
        }
    }

    template <class Buffers, class Handler>
    struct Parked final : ParkedRead {
        Parked(const Buffers& b, Handler h) : buffers(b), handler(std::move(h)) {}
        void resume(const std::shared_ptr<State>& state) override {
            startRead(state, buffers, std::move(handler), false);
        }
        Buffers buffers;
        Handler handler;
    };

    // `initiating`: called from async_read_some itself, so a result must be posted rather
    // than handed over at once.
    template <class Buffers, class Handler>
    static void startRead(const std::shared_ptr<State>& state, const Buffers& buffers, Handler handler,
                          bool initiating) {
        State& s = *state;
        if (!s.readable) {
            s.parked = std::make_unique<Parked<Buffers, Handler>>(buffers, std::move(handler));
            awaitReadable(state);
            return;
        }
        boost::beast::error_code ec;
        std::size_t bytes = s.inner.read_some(buffers, ec);
        if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) {
            s.readable = false;
            s.parked = std::make_unique<Parked<Buffers, Handler>>(buffers, std::move(handler));
            awaitReadable(state);
            return;
        }
        if (!ec && bytes < boost::asio::buffer_size(buffers)) {
            s.readable = false;  // drained: the next bytes will wake the wait queued now
            awaitReadable(state);
        }
        if (initiating) {
            boost::asio::post(s.inner.get_executor(),
                              [handler = std::move(handler), ec, bytes]() mutable { handler(ec, bytes); });
        } else {
            handler(ec, bytes);
        }
    }

    // The parked read holds its connection, which holds this state: a wait that is destroyed
    // without running (its io_context goes while the peer is silent) lets go of the parked
    // read, or the connection would keep itself alive for ever.
    struct WaitHold {
        explicit WaitHold(std::shared_ptr<State> s) : state(std::move(s)) {}
        WaitHold(WaitHold&&) noexcept = default;
        WaitHold& operator=(WaitHold&&) = delete;
        ~WaitHold() {
            if (state) {
                state->waiting = false;
                std::unique_ptr<ParkedRead> abandoned = std::move(state->parked);
            }
        }
        std::shared_ptr<State> state;
    };

    // Plain heap memory of its own size for the wait: asio would hand it a recycled block,
    // often one left by a far larger operation, and an idle connection keeps its wait for long.
    template <class T>
    struct ExactAllocator {
        using value_type = T;
        ExactAllocator() = default;
        template <class U>
        ExactAllocator(const ExactAllocator<U>&) noexcept {}
        T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
        void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }
        friend bool operator==(ExactAllocator, ExactAllocator) { return true; }
        friend bool operator!=(ExactAllocator, ExactAllocator) { return false; }
    };

    struct Readable {
        using allocator_type = ExactAllocator<void>;
        allocator_type get_allocator() const noexcept { return {}; }
        // On an error too: the read that follows meets it and reports it.
        void operator()(boost::beast::error_code) {
            std::shared_ptr<State> s = std::move(hold.state);
            s->waiting = false;
            s->readable = true;
            if (auto parked = std::move(s->parked)) {
                parked->resume(s);
            }
        }
        WaitHold hold;
    };

    static void awaitReadable(const std::shared_ptr<State>& state) {
        if (std::exchange(state->waiting, true)) {
            return;
        }
        state->inner.async_wait(TcpSocket::wait_read, Readable{WaitHold(state)});
    }

    std::shared_ptr<State> state_;
};

namespace detail {

// Reads and discards what the client still sends until it has sent all, then closes. A socket
// closed with bytes unread sends a reset, and the client loses the close frame still waiting
// in its buffers: after a frame too big to take, that client is usually still sending the rest.
// The library's own teardown of a plain socket closes after the first bytes it discards. One
// read per wake-up, so a client that sends on and on holds its thread no longer than any other;
// the WebSocket's close timeout ends it.
template <class Handler>
void drainThenClose(TcpSocket& socket, Handler handler) {
    char discard[2048];
    boost::beast::error_code ec;
    socket.read_some(boost::asio::buffer(discard), ec);
    if (!ec || ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) {
        socket.async_wait(TcpSocket::wait_read,
                          [&socket, handler = std::move(handler)](boost::beast::error_code waitEc) mutable {
                              if (waitEc) {
                                  boost::beast::error_code ignored;
                                  socket.close(ignored);
                                  handler(waitEc);
                                  return;
                              }
                              drainThenClose(socket, std::move(handler));
                          });
        return;
    }
    boost::beast::error_code ignored;
    socket.close(ignored);
    handler(ec == boost::asio::error::eof ? boost::beast::error_code{} : ec);
}

}  // namespace detail

// The WebSocket's close ends with a teardown of its next layer: what is gathered goes out
// first.
template <class Inner, class Handler>
void async_teardown(boost::beast::role_type role, CorkedStream<Inner>& stream, Handler&& handler) {
    stream.whenFlushed([&inner = stream.next_layer(), role,
                        handler = std::forward<Handler>(handler)](boost::beast::error_code ec) mutable {
        if (ec) {
            handler(ec);
            return;
        }
        if constexpr (std::is_same_v<Inner, TcpSocket>) {
            if (role == boost::beast::role_type::server) {
                inner.shutdown(TcpSocket::shutdown_send, ec);  // the client reads to its end
                detail::drainThenClose(inner, std::move(handler));
                return;
            }
        }
        using boost::beast::websocket::async_teardown;
        async_teardown(role, inner, std::move(handler));
    });
}

template <class Inner>
void teardown(boost::beast::role_type role, CorkedStream<Inner>& stream, boost::beast::error_code& ec) {
    using boost::beast::websocket::teardown;
    teardown(role, stream.next_layer(), ec);
}

}  // namespace qa::roomd
