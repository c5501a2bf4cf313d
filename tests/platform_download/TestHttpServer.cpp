/*
 * Serves canned answers from one background thread that runs the io_context. Each connection is
 * accepted, read up to the blank line, answered by path and then shut down or kept open. Handlers
 * hold the socket through shared pointers, which keeps it alive between the asynchronous steps.
 */
#include "TestHttpServer.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qa::test {

namespace asio = boost::asio;
using asio::ip::tcp;

Answer ok(const std::string& body, const std::string& type) {
    return {"HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body};
}

// A file that cannot be opened gives a 200 answer with an empty body.
Answer okAssetPicture(const std::string& name) {
    std::ifstream in(std::filesystem::path(QA_SOURCE_ASSETS) / "pictures" / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return ok(bytes.str(), "image/png");
}

// The location is sent exactly as given, so tests can use relative paths and other schemes.
Answer redirectTo(const std::string& location) {
    return {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
}

TestHttpServer::TestHttpServer(std::map<std::string, Answer> answers)
    : answers_(std::move(answers)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    // Every counter exists before the thread starts. The map's shape then never changes, and other
    // threads can read the atomic values without a lock.
    for (const auto& [path, answer] : answers_) counts_[path] = 0;
    accept();
    thread_ = std::thread([this] { io_.run(); });
}

TestHttpServer::~TestHttpServer() {
    // Stop first, so that run() returns and join() can finish; the thread must be gone before the
    // members it uses are destroyed.
    io_.stop();
    thread_.join();
}

std::string TestHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
}

int TestHttpServer::requestsFor(const std::string& path) const {
    auto it = counts_.find(path);
    // Paths without a configured answer are not counted and give 0.
    return it == counts_.end() ? 0 : it->second.load();
}

void TestHttpServer::accept() {
    auto socket = std::make_shared<tcp::socket>(io_);
    acceptor_.async_accept(*socket, [this, socket](boost::system::error_code ec) {
        if (ec) return;
        serve(socket);
        // Accept the next connection only now; after an error the chain ends.
        accept();
    });
}

void TestHttpServer::serve(std::shared_ptr<tcp::socket> socket) {
    auto request = std::make_shared<asio::streambuf>();
    asio::async_read_until(*socket, *request, "\r\n\r\n",
                           [this, socket, request](boost::system::error_code ec, std::size_t) {
                               if (ec) return;
                               std::istream in(request.get());
                               std::string method, path;
                               in >> method >> path;
                               auto it = answers_.find(path);
                               // Static because the asynchronous write refers to the bytes without
                               // copying them, so they must outlive this handler.
                               static const Answer missing{
                                   "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found"};
                               const Answer& answer = it == answers_.end() ? missing : it->second;
                               // Counted before writing, so a client that has its answer also
                               // finds its request counted.
                               if (it != answers_.end()) ++counts_.at(path);
                               asio::async_write(*socket, asio::buffer(answer.bytes),
                                                 [this, socket, &answer](boost::system::error_code, std::size_t) {
                                                     // Storing the pointer keeps the connection open;
                                                     // otherwise the socket closes once the last handler
                                                     // lets go of it.
                                                     if (answer.stall)
                                                         stalled_.push_back(socket);
                                                     else
                                                         socket->shutdown(tcp::socket::shutdown_both);
                                                 });
                           });
}

}  // namespace qa::test
