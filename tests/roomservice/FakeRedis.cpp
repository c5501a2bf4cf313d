/*
 * Listens on a loopback port and answers Redis commands with whatever the test's function returns.
 * One thread accepts connections and each connection gets a thread of its own, which cuts whole
 * commands from the bytes received and answers them in order. The answer function can therefore
 * run on several threads at once, and one that sleeps delays only its own connection. Every wait
 * on a socket is a short poll, so all threads notice the stop flag and the destructor can join
 * them.
 */
#include "tests/roomservice/FakeRedis.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>

namespace qa::roomd::test {
namespace {

constexpr int kPollMs = 20;

// One complete RESP array of bulk strings from the front of `buffer`, removed from it;
// nothing while the command is not all there yet.
std::optional<RedisCommand> takeCommand(std::string& buffer) {
    // The buffer is cut only once a command is complete, so a partial one is parsed again from its
    // start when more bytes arrive. For "*1\r\n$4\r\nPING\r\n" the text starts at 8 and needs 8 +
    // 4 + 2 = 14 bytes.
    std::size_t at = 0;
    auto line = [&]() -> std::optional<std::string> {
        std::size_t end = buffer.find("\r\n", at);
        if (end == std::string::npos) return std::nullopt;
        std::string out = buffer.substr(at, end - at);
        at = end + 2;
        return out;
    };
    auto head = line();
    if (!head || head->empty() || (*head)[0] != '*') return std::nullopt;
    RedisCommand command;
    for (long n = std::stol(head->substr(1)); n > 0; --n) {
        auto size = line();
        if (!size || size->empty() || (*size)[0] != '$') return std::nullopt;
        auto bytes = static_cast<std::size_t>(std::stol(size->substr(1)));
        if (buffer.size() < at + bytes + 2) return std::nullopt;
        command.push_back(buffer.substr(at, bytes));
        at += bytes + 2;
    }
    buffer.erase(0, at);
    return command;
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kPollMs) > 0;
}

}  // namespace

bool isScript(const RedisCommand& command, const char* fragment) {
    return command.size() > 1 && command[0] == "EVAL" && command[1].find(fragment) != std::string::npos;
}

FakeReply FakeRedis::usual(const RedisCommand& command) {
    const std::string& name = command.at(0);
    if (name == "PING") return "+PONG\r\n";
    if (name == "SET" || name == "AUTH") return "+OK\r\n";
    // These scripts get a null reply, every other one the number 1. A test that wants something
    // else answers first and falls back to this.
    if (name == "EVAL" && (isScript(command, "issue(") || isScript(command, "ZRANGE"))) return "$-1\r\n";
    return ":1\r\n";
}

FakeRedis::FakeRedis(Answer answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 lets the system choose a free one, which getsockname then reads back, so several
    // fakes can run side by side.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("the fake Redis cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakeRedis::~FakeRedis() {
    stopping_ = true;
    // The accepting thread must end first: it is the one that adds talkers, and the list may not
    // grow while they are joined.
    thread_.join();
    std::lock_guard lock(talkersMutex_);
    for (auto& t : talkers_) t.join();
    ::close(listener_);
}

void FakeRedis::serve() {
    while (!stopping_) {
        if (!readable(listener_)) continue;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(talkersMutex_);
        talkers_.emplace_back([this, fd] { talk(fd); });
    }
}

// False once the node has gone or the fake is stopping; a node that stops reading holds
// the write up only until then.
bool FakeRedis::sendAll(int fd, const FakeReply& reply) {
    const std::string& bytes = reply.bytes;
    for (std::size_t sent = 0; sent < bytes.size();) {
        if (stopping_) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        // The gap comes before every piece but the first. With pieces of 64 bytes and 5 ms, 16 MB
        // would take over 20 minutes, so in practice the node's hanging up or the stop flag ends
        // it.
        if (sent != 0 && reply.gap.count() != 0) std::this_thread::sleep_for(reply.gap);
        std::size_t size = reply.piece != 0 ? std::min(reply.piece, bytes.size() - sent) : bytes.size() - sent;
        // MSG_NOSIGNAL turns a closed connection into an error instead of a signal that would kill
        // the test process; MSG_DONTWAIT keeps a full socket from blocking past the stop flag.
        ssize_t n = ::send(fd, bytes.data() + sent, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void FakeRedis::talk(int fd) {
    std::string buffer;
    char chunk[65536];
    while (!stopping_) {
        if (!readable(fd)) continue;
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(got));
        // One read may bring several pipelined commands, or only part of one; the rest stays in
        // the buffer for the next read.
        while (auto command = takeCommand(buffer)) {
            commands_.fetch_add(1);
            FakeReply reply = answer_(*command);
            if (!sendAll(fd, reply)) {
                ::close(fd);
                return;
            }
        }
    }
    ::close(fd);
}

}  // namespace qa::roomd::test
