#pragma once
// A raw TCP client for the server's HTTP side: it sends exactly the bytes a test gives it,
// malformed or slow, and reads what comes back. Every read is bounded by kWait.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without including it

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "tests/roomservice/TestClient.h"

namespace qa::roomd::test {

class HttpProbe {
public:
    explicit HttpProbe(std::uint16_t port, const char* host = "127.0.0.1") : socket_(io_) {
        socket_.connect({boost::asio::ip::make_address(host), port});
    }

    void send(std::string_view bytes) {
        boost::system::error_code ec;
        boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()), ec);
    }

    // Everything the server sends until it closes the connection; `closed` says whether it did.
    std::string readToEnd() {
        readWhile([] { return true; });
        return received_;
    }

    // Reads until what came so far holds `marker` (or the server closed, or kWait ran out).
    std::string readUntil(std::string_view marker) {
        readWhile([&] { return received_.find(marker) == std::string::npos; });
        return received_;
    }

    bool closed = false;

private:
    template <class More>
    void readWhile(More more) {
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!closed && more() && std::chrono::steady_clock::now() < deadline) {
            char chunk[4096];
            bool done = false;
            socket_.async_read_some(boost::asio::buffer(chunk), [&](boost::system::error_code ec, std::size_t n) {
                received_.append(chunk, n);
                closed = closed || (ec && ec != boost::asio::error::operation_aborted);
                done = true;
            });
            io_.restart();
            io_.run_until(deadline);
            if (!done) {
                socket_.cancel();
                io_.restart();
                io_.run();
            }
        }
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    std::string received_;
};

// The status line's code of an HTTP response ("HTTP/1.1 404 Not Found" gives 404); 0 for none.
inline int statusOf(std::string_view response) {
    if (response.substr(0, 9) != "HTTP/1.1 " || response.size() < 12) return 0;
    return std::stoi(std::string(response.substr(9, 3)));
}

// The value of header `name` in a response ("" when absent); names as the server writes them.
inline std::string headerOf(std::string_view response, std::string_view name) {
    std::string key = "\r\n" + std::string(name) + ": ";
    auto at = response.find(key);
    if (at == std::string_view::npos || at > response.find("\r\n\r\n")) return "";
    auto start = at + key.size();
    return std::string(response.substr(start, response.find("\r\n", start) - start));
}

inline std::string bodyOf(std::string_view response) {
    auto at = response.find("\r\n\r\n");
    return at == std::string_view::npos ? "" : std::string(response.substr(at + 4));
}

}  // namespace qa::roomd::test
