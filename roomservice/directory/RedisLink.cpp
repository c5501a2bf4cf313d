/*
 * Turns a cluster address into an endpoint and carries Redis commands to it over a non-blocking
 * socket. A call goes through pipeline, which connects if needed, writes the formatted commands,
 * then reads until each reply due has been parsed. The open socket, the TLS session, the reply
 * parser and the count of owed replies belong to one connection and are reset together. Socket
 * waits go through wait, and most failures through fail, which drops the connection before
 * throwing, so a half-read stream is not used again.
 */
#include "roomservice/directory/RedisLink.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <hiredis/hiredis.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace qa::roomd {
namespace {

// The most one read takes, on the stack; a call that uses up the 1 MiB reply limit needs at least
// 64 such reads.
constexpr std::size_t kReadChunk = 16384;

// Reports the oldest entry in OpenSSL's error queue. The queue can be empty, for instance when the
// peer just hangs up, and the text then stays "unknown reason".
std::string tlsFailure(const std::string& step) {
    unsigned long code = ERR_get_error();
    char text[256] = "unknown reason";
    if (code != 0) {
        ERR_error_string_n(code, text, sizeof text);
    }
    // SSL_get_error looks at this same per-thread queue, so entries left here could distort the
    // result of a later TLS call.
    ERR_clear_error();
    return fmt::format("TLS {}: {}", step, text);
}

bool isIpAddress(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

bool isRefusal(const redisReply& reply) {
    if (reply.type != REDIS_REPLY_ERROR) return false;
    // Redis puts the error code first in the text, so a prefix is enough: "NOPERM ..." is a
    // refusal, "ERR unknown command" is not.
    std::string_view text(reply.str, reply.len);
    return text.starts_with("NOAUTH") || text.starts_with("WRONGPASS") || text.starts_with("NOPERM");
}

void ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

std::string RedisEndpoint::describe() const {
    return fmt::format("{}{}:{}", tls ? "rediss://" : "redis://", host, port);
}

RedisEndpoint parseRedisAddress(const std::string& address) {
    RedisEndpoint endpoint;
    std::string rest;
    if (address.rfind("redis://", 0) == 0) {
        rest = address.substr(8);
    } else if (address.rfind("rediss://", 0) == 0) {
        rest = address.substr(9);
        endpoint.tls = true;
    } else {
        throw std::invalid_argument("the cluster address must be redis://HOST:PORT or rediss://HOST:PORT");
    }
    // Tested before the host is split off; the message does not repeat the address, so a password
    // typed there is not echoed.
    if (rest.find('@') != std::string::npos) {
        throw std::invalid_argument(
            "the cluster address must not hold a password: set [cluster] password or QAGAME_REDIS_PASSWORD");
    }
    // Drops a single closing slash. A longer path such as "/0" stays in the port text and is
    // rejected there as a non-digit.
    if (!rest.empty() && rest.back() == '/') {
        rest.pop_back();
    }
    // The last colon splits host from port, since an IPv6 host has colons itself: "[::1]:6380"
    // gives "[::1]" and "6380", and the brackets come off below.
    auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) {
        throw std::invalid_argument("the cluster address needs a host and a port: redis://HOST:PORT");
    }
    std::string host = rest.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    int port = 0;
    for (char c : rest.substr(colon + 1)) {
        // Testing the port before it grows keeps it from overflowing: it is at most 65535 here, so
        // at most 655359 after the next digit. "70000" passes the loop and is caught by the range
        // check after it.
        if (c < '0' || c > '9' || port > 65535) {
            throw std::invalid_argument("the cluster address has a bad port");
        }
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) {
        throw std::invalid_argument("the cluster address has a bad port");
    }
    endpoint.host = host;
    endpoint.port = static_cast<std::uint16_t>(port);
    return endpoint;
}

RedisLink::RedisLink(RedisEndpoint endpoint, std::chrono::milliseconds deadline)
    : endpoint_(std::move(endpoint)), deadline_(deadline) {}

RedisLink::~RedisLink() {
    disconnect();
    // disconnect leaves the context in place for later handshakes, so it is freed only here.
    if (tlsContext_ != nullptr) {
        SSL_CTX_free(tlsContext_);
    }
}

// Can be called at any time, also twice or on a half-built connection, because each part is tested
// and then reset. SSL_set_fd does not hand the socket over to the session, so it is closed
// separately. Replies still owed are lost with the connection, hence the zero.
void RedisLink::disconnect() {
    if (tls_ != nullptr) {
        SSL_free(tls_);
        tls_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (reader_ != nullptr) {
        redisReaderFree(reader_);
        reader_ = nullptr;
    }
    owed_ = 0;
}

// Callers build the text before the call, so errno and the OpenSSL queue are read before
// disconnect can change them.
void RedisLink::fail(const std::string& what) {
    disconnect();
    throw RedisError(what);
}

void RedisLink::ensureConnected() {
    if (connected()) {
        return;
    }
    // Connecting and the TLS handshake share this deadline. AUTH goes through pipeline, which
    // starts one of its own.
    Deadline deadline = std::chrono::steady_clock::now() + deadline_;
    openSocket(deadline);
    if (endpoint_.tls) {
        startTls(deadline);
    }
    reader_ = redisReaderCreate();
    // Must come last: it calls command, which comes back into ensureConnected and returns at once
    // because fd_ is already set. The reader has to exist by then to parse the answer.
    authenticate();
}

void RedisLink::openSocket(Deadline deadline) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string port = std::to_string(endpoint_.port);
    if (int rc = getaddrinfo(endpoint_.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        throw RedisError(fmt::format("cannot resolve {}: {}", endpoint_.host, gai_strerror(rc)));
    }
    std::string why = "no address";
    // Tries the addresses in turn until one leaves fd_ set. They share one deadline, so a silent
    // first address can use up the time of the rest; if all are refused, the last reason is
    // reported.
    for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
        fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd_ < 0) {
            why = std::strerror(errno);
            continue;
        }
        int rc = ::connect(fd_, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect usually ends here: the socket turns writable once the attempt is
        // over, whether it worked or not, and SO_ERROR holds the outcome. It is copied to errno
        // for the message below.
        if (rc != 0 && errno == EINPROGRESS) {
            try {
                // On timeout wait has already closed the socket through fail, so only the address
                // list is left to free.
                wait(true, deadline);
            } catch (const RedisError& e) {
                freeaddrinfo(found);
                throw;
            }
            int error = 0;
            socklen_t size = sizeof error;
            getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
            rc = error == 0 ? 0 : -1;
            errno = error;
        }
        if (rc != 0) {
            why = std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
        }
    }
    freeaddrinfo(found);
    if (fd_ < 0) {
        throw RedisError(fmt::format("cannot connect to {}: {}", endpoint_.describe(), why));
    }
    // Sends small commands at once instead of holding them back until earlier data is
    // acknowledged.
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void RedisLink::startTls(Deadline deadline) {
    if (tlsContext_ == nullptr) {
        tlsContext_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_min_proto_version(tlsContext_, TLS1_2_VERSION);
        SSL_CTX_set_verify(tlsContext_, SSL_VERIFY_PEER, nullptr);
        bool trusted = endpoint_.caFile.empty()
                           ? SSL_CTX_set_default_verify_paths(tlsContext_) == 1
                           : SSL_CTX_load_verify_locations(tlsContext_, endpoint_.caFile.c_str(), nullptr) == 1;
        if (!trusted) {
            fail(tlsFailure("trust store"));
        }
        if (!endpoint_.certFile.empty() &&
            (SSL_CTX_use_certificate_chain_file(tlsContext_, endpoint_.certFile.c_str()) != 1 ||
             SSL_CTX_use_PrivateKey_file(tlsContext_, endpoint_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)) {
            fail(tlsFailure("client certificate"));
        }
    }
    tls_ = SSL_new(tlsContext_);
    SSL_set_fd(tls_, fd_);
    // Peer verification alone accepts a valid certificate issued for any host; these parameters
    // tie it to the endpoint. An IP address is matched against the certificate's address entries
    // and is not sent as the server name, which must be a DNS name.
    X509_VERIFY_PARAM* check = SSL_get0_param(tls_);
    if (isIpAddress(endpoint_.host)) {
        X509_VERIFY_PARAM_set1_ip_asc(check, endpoint_.host.c_str());
    } else {
        SSL_ctrl(tls_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, endpoint_.host.data());
        X509_VERIFY_PARAM_set1_host(check, endpoint_.host.c_str(), 0);
    }
    for (;;) {
        int rc = SSL_connect(tls_);
        if (rc == 1) {
            return;
        }
        int error = SSL_get_error(tls_, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            wait(error == SSL_ERROR_WANT_WRITE, deadline);
            continue;
        }
        fail(tlsFailure("handshake with " + endpoint_.describe()));
    }
}

void RedisLink::authenticate() {
    if (endpoint_.password.empty()) {
        return;
    }
    std::vector<std::string> auth{"AUTH"};
    if (!endpoint_.user.empty()) {
        auth.push_back(endpoint_.user);
    }
    auth.push_back(endpoint_.password);
    RedisReply reply = command(auth);
    // The reply owns its memory apart from the reader, so its text can still be used after
    // disconnect.
    if (reply->type == REDIS_REPLY_ERROR) {
        // Redis's own text names no secret; it says why (wrong password, no password set).
        disconnect();
        throw RedisRefused(fmt::format("{} refused the password: {}", endpoint_.describe(), reply->str));
    }
}

void RedisLink::wait(bool forWrite, Deadline deadline) {
    for (;;) {
        // Worked out again each round, so a poll cut short by a signal does not extend the
        // deadline. Less than a whole millisecond left rounds to 0 and counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            fail(fmt::format("{} did not answer within {} ms", endpoint_.describe(), deadline_.count()));
        }
        pollfd p{fd_, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        int rc = ::poll(&p, 1, static_cast<int>(left.count()));
        if (rc > 0) {
            return;
        }
        if (rc < 0 && errno != EINTR) {
            fail(fmt::format("waiting for {}: {}", endpoint_.describe(), std::strerror(errno)));
        }
    }
}

void RedisLink::writeAll(const std::string& bytes, Deadline deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        std::size_t size = bytes.size() - done;
        if (tls_ != nullptr) {
            // OpenSSL wants an interrupted write repeated with the same data; done only moves on
            // success, so the retry passes the same pointer and size. A write may also have to
            // wait for incoming data, hence the two directions.
            int rc = SSL_write(tls_, from, static_cast<int>(size));
            if (rc > 0) {
                done += static_cast<std::size_t>(rc);
                continue;
            }
            int error = SSL_get_error(tls_, rc);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                fail(tlsFailure("write"));
            }
            wait(error == SSL_ERROR_WANT_WRITE, deadline);
            continue;
        }
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE, which by default ends the process.
        ssize_t rc = ::send(fd_, from, size, MSG_NOSIGNAL);
        if (rc > 0) {
            done += static_cast<std::size_t>(rc);
        } else if (rc < 0 && (errno == EAGAIN || errno == EINTR)) {
            wait(true, deadline);
        } else {
            fail(fmt::format("writing to {}: {}", endpoint_.describe(), std::strerror(errno)));
        }
    }
}

RedisReply RedisLink::readReply(Deadline deadline, std::size_t& budget) {
    char buffer[kReadChunk];
    for (;;) {
        // Checked between reads too: a peer that never stops sending must not hold us past it.
        if (std::chrono::steady_clock::now() >= deadline) {
            fail(fmt::format("{} did not answer within {} ms", endpoint_.describe(), deadline_.count()));
        }
        void* parsed = nullptr;
        // Parsing comes before reading because one read can bring several replies; the later ones
        // are then taken from the reader without touching the socket. A null result means the
        // reply is still incomplete.
        if (redisReaderGetReply(reader_, &parsed) != REDIS_OK) {
            fail(fmt::format("{} sent a reply that cannot be read", endpoint_.describe()));
        }
        if (parsed != nullptr) {
            return RedisReply(static_cast<redisReply*>(parsed));
        }
        ssize_t got = 0;
        if (tls_ != nullptr) {
            // Reads before waiting: the session may hold decrypted bytes that poll on the socket
            // would not show.
            int rc = SSL_read(tls_, buffer, sizeof buffer);
            if (rc <= 0) {
                int error = SSL_get_error(tls_, rc);
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                    fail(fmt::format("{} closed the connection", endpoint_.describe()));
                }
                wait(error == SSL_ERROR_WANT_WRITE, deadline);
                continue;
            }
            got = rc;
        } else {
            got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                wait(false, deadline);
                continue;
            }
            if (got <= 0) {
                fail(fmt::format("{} closed the connection", endpoint_.describe()));
            }
        }
        // The budget is shared by all replies of one pipeline call, owed ones included, and counts
        // bytes as received, not per reply.
        if (static_cast<std::size_t>(got) > budget) {
            fail(fmt::format("{} sent more than {} bytes for one call", endpoint_.describe(), kMaxReplyBytes));
        }
        budget -= static_cast<std::size_t>(got);
        redisReaderFeed(reader_, buffer, static_cast<std::size_t>(got));
    }
}

std::string RedisLink::format(const std::vector<std::vector<std::string>>& commands) const {
    std::string out;
    for (const auto& args : commands) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        char* formatted = nullptr;
        int size = redisFormatCommandArgv(&formatted, static_cast<int>(argv.size()), argv.data(), lengths.data());
        if (size < 0) {
            // A plain throw, not fail: nothing has been written yet, so the connection and its
            // owed replies are still in step.
            throw RedisError("out of memory formatting a Redis command");
        }
        out.append(formatted, static_cast<std::size_t>(size));
        redisFreeCommand(formatted);
    }
    return out;
}

std::vector<RedisReply> RedisLink::pipeline(const std::vector<std::vector<std::string>>& commands) {
    ensureConnected();
    Deadline deadline = std::chrono::steady_clock::now() + deadline_;
    writeAll(format(commands), deadline);
    // With 2 replies owed and 3 new commands, 5 are read, and the first 2 belong to the earlier
    // sends. Redis answers in order, so position is the only link between command and reply.
    std::size_t expected = owed_ + commands.size();
    owed_ = 0;
    std::vector<RedisReply> replies;
    replies.reserve(expected);
    std::size_t budget = kMaxReplyBytes;
    for (std::size_t i = 0; i < expected; ++i) {
        replies.push_back(readReply(deadline, budget));
    }
    return replies;
}

void RedisLink::send(const std::vector<std::vector<std::string>>& commands) {
    ensureConnected();
    writeAll(format(commands), std::chrono::steady_clock::now() + deadline_);
    // Counted only after the whole write succeeded; a failed write has already reset the count
    // through disconnect.
    owed_ += commands.size();
}

bool RedisLink::answered() {
    if (!connected()) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    // Looks without blocking. Bytes already decrypted in the session are tested first, as poll
    // cannot see them. True may also mean a closed connection, which the next read reports, or
    // only part of a reply.
    return (tls_ != nullptr && SSL_pending(tls_) > 0) || ::poll(&p, 1, 0) > 0;
}

// With no commands nothing is written, so only the owed replies are read; with none owed the
// result is empty.
std::vector<RedisReply> RedisLink::collect() { return pipeline({}); }

RedisReply RedisLink::command(const std::vector<std::string>& args) { return std::move(pipeline({args}).front()); }

}  // namespace qa::roomd
