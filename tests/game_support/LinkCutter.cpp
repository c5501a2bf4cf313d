#include "tests/game_support/LinkCutter.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <future>

namespace qa::testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Every pending handler holds a shared_ptr to its link, so the sockets and buffers stay valid
// after links_ lets go of them.
struct LinkCutter::Link : std::enable_shared_from_this<Link> {
    explicit Link(asio::io_context& io) : device(io), server(io) {}

    // One direction: read what arrives on `from` and write it on to `to`, until either ends.
    void pump(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
        from.async_read_some(asio::buffer(buffer), [self = shared_from_this(), &from, &to, &buffer](
                                                       boost::system::error_code error, std::size_t n) {
            if (error) return self->drop();
            // The next read starts only once all n bytes are written, so the buffer is never
            // refilled while still being sent.
            asio::async_write(to, asio::buffer(buffer.data(), n),
                              [self, &from, &to, &buffer](auto written, std::size_t) {
                                  if (written) return self->drop();
                                  self->pump(from, to, buffer);
                              });
        });
    }
    // May run several times for one link, since closing the sockets fails the other pump's
    // operation too; the error_code overloads keep a repeated close from throwing.
    void drop() {
        boost::system::error_code ignored;
        device.close(ignored);
        server.close(ignored);
    }

    tcp::socket device, server;
    std::array<char, 16384> toServer{}, toDevice{};
};

LinkCutter::LinkCutter(std::uint16_t serverPort)
    : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), serverPort_(serverPort) {
    port_ = acceptor_.local_endpoint().port();
    // The first accept must be pending before the thread starts, because run() returns at once
    // when it has no work.
    accept();
    thread_ = std::thread([this] { io_.run(); });
}

LinkCutter::~LinkCutter() {
    asio::post(io_, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        for (auto& link : links_) link->drop();
        links_.clear();
    });
    thread_.join();  // run() returns once the closed sockets' handlers have run
}

void LinkCutter::accept() {
    auto link = std::make_shared<Link>(io_);
    acceptor_.async_accept(link->device, [this, link](boost::system::error_code error) {
        if (error) return;
        if (down_) {
            link->drop();
            return accept();
        }
        links_.push_back(link);
        link->server.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), serverPort_),
                                   [link](boost::system::error_code refused) {
                                       if (refused) return link->drop();
                                       link->pump(link->device, link->server, link->toServer);
                                       link->pump(link->server, link->device, link->toDevice);
                                   });
        accept();
    });
}

void LinkCutter::cut(bool stayDown) {
    std::promise<void> done;
    asio::post(io_, [this, &done, stayDown] {
        down_ = stayDown;
        for (auto& link : links_) link->drop();
        links_.clear();
        done.set_value();
    });
    // The posted handler uses `done` by reference, so this wait also keeps it alive; calling cut()
    // on the relay thread would wait forever.
    done.get_future().wait();
}

}  // namespace qa::testing
