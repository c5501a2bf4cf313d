#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (ephemeral port) for the download tests. Each path answers
// with fixed bytes; a "stalling" answer sends its bytes and then keeps the connection open
// without another byte until the server stops.

#include <utility>  // Boost 1.74's asio/awaitable.hpp uses std::exchange without including it

#include <boost/asio.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qa::test {

struct Answer {
    std::string bytes;  // status line, headers and body
    bool stall = false;
};

Answer ok(const std::string& body, const std::string& type = "application/octet-stream");
// A picture of the game's own assets (e.g. "avatar/05.png"), served as PNG.
Answer okAssetPicture(const std::string& name);
Answer redirectTo(const std::string& location);

class TestHttpServer {
public:
    explicit TestHttpServer(std::map<std::string, Answer> answers);
    ~TestHttpServer();

    std::string url(const std::string& path) const;
    int requestsFor(const std::string& path) const;

private:
    void accept();
    void serve(std::shared_ptr<boost::asio::ip::tcp::socket> socket);

    std::map<std::string, Answer> answers_;
    std::map<std::string, std::atomic<int>> counts_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> stalled_;
    std::thread thread_;
};

}  // namespace qa::test
