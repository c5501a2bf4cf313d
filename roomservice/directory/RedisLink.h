#pragma once
// One connection to Redis, used from one thread at a time, where every call finishes or fails
// within its deadline, however Redis (or whatever answers in its place) sends: slowly, without
// end, or more than kMaxReplyBytes for one call, which no reply of the directory's comes near.
// A directory that hangs must never hold the room state up. Plain TCP
// or TLS (certificate and host name checked, optionally with a client certificate, which a
// TLS Redis asks for by default); AUTH with the password when one is set. Commands are
// written and replies parsed by hiredis; the socket is our own, so TLS and deadlines work the
// same way on every hiredis version.

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct redisReply;
struct redisReader;
struct ssl_st;
struct ssl_ctx_st;

namespace qa::roomd {

// Where the directory lives and how to reach it. The password is a secret: nothing logs it.
struct RedisEndpoint {
    std::string host;
    std::uint16_t port = 6379;
    bool tls = false;
    std::string user;      // for ACL users; empty: the default user
    std::string password;  // empty: no AUTH
    std::string caFile;    // empty: the system's certificate store
    std::string certFile;  // client certificate, with keyFile
    std::string keyFile;

    // "host:port", for log lines: never the password.
    std::string describe() const;
};

// Reads "redis://host:port" or "rediss://host:port" (TLS); a password in the address is
// refused, since addresses end up in logs and process lists. Throws std::invalid_argument.
RedisEndpoint parseRedisAddress(const std::string& address);

// The link failed (unreachable, timed out, closed, refused AUTH, unreadable reply); the link
// is disconnected and a later call connects anew.
class RedisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Redis answered but refused this node: a wrong or missing password, or an ACL user without
// the rights the directory needs. Waiting does not mend it; the operator must.
class RedisRefused : public RedisError {
public:
    using RedisError::RedisError;
};

// Whether an error reply says that Redis refuses this client as it is set up (NOAUTH,
// WRONGPASS, NOPERM) rather than that one command failed.
bool isRefusal(const redisReply& reply);

struct ReplyDeleter {
    void operator()(redisReply* reply) const;
};
using RedisReply = std::unique_ptr<redisReply, ReplyDeleter>;

class RedisLink {
public:
    static constexpr std::size_t kMaxReplyBytes = 1 << 20;

    RedisLink(RedisEndpoint endpoint, std::chrono::milliseconds deadline);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    bool connected() const { return fd_ >= 0; }
    const RedisEndpoint& endpoint() const { return endpoint_; }
    // Connects (and authenticates) when not connected; throws RedisError.
    void ensureConnected();
    void disconnect();

    // Sends the commands in one write and reads their replies, all within one deadline,
    // after the replies still owed to `send`s (which come first in the result). A reply may
    // be a Redis error reply; transport failures throw RedisError.
    std::vector<RedisReply> pipeline(const std::vector<std::vector<std::string>>& commands);
    RedisReply command(const std::vector<std::string>& args);
    // Writes the commands without waiting for their replies: the next pipeline or collect
    // reads them.
    void send(const std::vector<std::vector<std::string>>& commands);
    // How many replies are owed, and whether some of them can be read without waiting.
    std::size_t owed() const { return owed_; }
    bool answered();
    // Reads the replies owed, within one deadline.
    std::vector<RedisReply> collect();

private:
    using Deadline = std::chrono::steady_clock::time_point;
    void openSocket(Deadline deadline);
    void startTls(Deadline deadline);
    void authenticate();
    void writeAll(const std::string& bytes, Deadline deadline);
    std::string format(const std::vector<std::vector<std::string>>& commands) const;
    // `budget`: the bytes the call may still read.
    RedisReply readReply(Deadline deadline, std::size_t& budget);
    // Waits until the socket is readable (or writable); throws at the deadline.
    void wait(bool forWrite, Deadline deadline);
    [[noreturn]] void fail(const std::string& what);

    RedisEndpoint endpoint_;
    std::chrono::milliseconds deadline_;
    int fd_ = -1;
    ssl_ctx_st* tlsContext_ = nullptr;
    ssl_st* tls_ = nullptr;
    redisReader* reader_ = nullptr;
    std::size_t owed_ = 0;
};

}  // namespace qa::roomd
