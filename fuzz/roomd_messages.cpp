// The server's frame and message handling without sockets: each step is one frame from one of
// four connections, or a connection ending, or time passing. Every frame goes the way a
// session sends it (readFrame, then Service::message) and every reply or push the server
// produces must be one JSON object, and the reply to a JSON object with a plain id must
// carry that id.
//
// Steps: 'a'..'d' a text frame of connection 0..3, 'A'..'D' a binary frame, 'x'..'z' and
// '{' the end of connection 0..3 (a new one takes its slot), 't' the clock moves by the
// seconds that follow and the server sweeps; any other byte is a text frame of connection
// (byte % 4). Two shortcuts keep sessions short enough for the fuzzer to go deep: '0'..'3'
// is a valid connect of connection 0..3 as user "u0".."u3", and '4'..'7' the same with the
// token the server last gave that user, as a client resuming its session sends it. Both are
// frames like any other, read and run the same way.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "fuzz/Script.h"
#include "fuzz/Verdict.h"
#include "roomservice/Connection.h"
#include "roomservice/Metrics.h"
#include "roomservice/Service.h"
#include "roomservice/directory/Directory.h"

namespace {

using namespace qa::roomd;

class FakeConnection final : public Connection {
public:
    explicit FakeConnection(std::string& token) : token_(token) {}

    void send(Message message) override {
        qa::fuzz::Outline read = qa::fuzz::outline(*message);
        if (message->empty() || message->front() != '{' || !read.object) {
            std::abort();  // the server wrote something no client can read
        }
        if (read.token) token_ = std::move(*read.token);
        if (awaiting_) {
            replyId_ = read.id;
            replied_ = true;
            awaiting_ = false;
        }
    }
    // The next message sent to this connection is the reply to the request it is handling.
    void awaitReply() {
        awaiting_ = true;
        replied_ = false;
    }
    bool replied() const { return replied_; }
    const std::optional<std::int64_t>& replyId() const { return replyId_; }
    void close(std::uint16_t, std::string_view) override { closing_ = true; }
    bool closing() const override { return closing_; }
    const std::string& peer() const override { return peer_; }

private:
    std::string& token_;  // of the user this slot connects as
    bool awaiting_ = false;
    bool replied_ = false;
    std::optional<std::int64_t> replyId_;
    bool closing_ = false;
    std::string peer_ = "127.0.0.1:40000";
};

Settings fuzzSettings() {
    Settings s;
    // Small rooms and maps, so that the limits are reached by short inputs too.
    s.limits.maxPlayers = 4;
    s.limits.maxRooms = 8;
    s.limits.maxKeys = 8;
    s.limits.maxKeyBytes = 16;
    s.limits.maxTextBytes = 64;
    s.limits.maxTtlSeconds = 600;
    s.limits.maxConnections = 4;
    return s;
}

// A campaign's figure: each input runs several frames through the server.
std::uint64_t framesHandled = 0;

std::chrono::seconds secondsIn(std::string_view text) {
    long long n = 0;
    for (char c : text.substr(0, 6)) {
        if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    }
    return std::chrono::seconds(n);
}

void handle(Service& service, FakeConnection& connection, std::string_view text, bool isText, const Limits& limits)
    QA_REQUIRES(service.stateLock()) {
    connection.awaitReply();
    service.message(connection, readFrame(text, isText, limits));
    ++framesHandled;
    // A request that is past a bound, of an unknown operation or with bad fields is still
    // answered with the id the client could read in it.
    auto expected = isText ? qa::fuzz::readableId(text) : std::nullopt;
    if (expected && connection.replied() && connection.replyId() != expected) {
        std::abort();  // the refusal does not echo an id the client could read
    }
}

void open(Service& service, std::unique_ptr<FakeConnection>& connection, std::string& token)
    QA_REQUIRES(service.stateLock()) {
    connection = std::make_unique<FakeConnection>(token);
    service.admit(*connection);
}

std::string connectFrame(const Settings& settings, std::size_t user, const std::string* token) {
    nlohmann::json frame{{"id", 1},
                         {"op", "connect"},
                         {"appId", settings.appId},
                         {"appKey", settings.appKey},
                         {"userId", "u" + std::to_string(user)},
                         {"gameVersion", "0.0.1"}};
    if (token) frame["token"] = *token;
    return frame.dump();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The server's log lines are formatted (escaping included) and then dropped.
    spdlog::register_logger(std::make_shared<spdlog::logger>("roomd", std::make_shared<spdlog::sinks::null_sink_mt>()));
    std::atexit([] { std::fprintf(stderr, "frames handled: %llu\n", static_cast<unsigned long long>(framesHandled)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Settings settings = fuzzSettings();
    static Metrics metrics;
    ManualClock clock;
    LocalDirectory directory;
    Service service(settings, clock, directory, metrics);
    StateHold alone(service.stateLock());  // as a session holds it for each request
    std::array<std::unique_ptr<FakeConnection>, 4> connections;
    std::array<std::string, 4> tokens;
    for (std::size_t i = 0; i < connections.size(); ++i) open(service, connections[i], tokens[i]);

    for (const auto& step : qa::fuzz::readScript(data, size)) {
        char k = step.kind;
        if (k >= '0' && k <= '7') {
            auto i = static_cast<std::size_t>(k - '0') % 4;
            auto frame = connectFrame(settings, i, k >= '4' ? &tokens[i] : nullptr);
            handle(service, *connections[i], frame, true, settings.limits);
        } else if (k == 't') {
            clock.advance(secondsIn(step.text));
            service.sweep();
        } else if (k >= 'x' && k <= '{') {
            auto i = static_cast<std::size_t>(k - 'x');
            service.closed(*connections[i]);
            open(service, connections[i], tokens[i]);
        } else {
            bool binary = k >= 'A' && k <= 'D';
            auto i = static_cast<std::size_t>(static_cast<unsigned char>(k) % 4);
            if (k >= 'a' && k <= 'd') i = static_cast<std::size_t>(k - 'a');
            if (binary) i = static_cast<std::size_t>(k - 'A');
            handle(service, *connections[i], step.text, !binary, settings.limits);
        }
    }
    for (auto& c : connections) service.closed(*c);
    return 0;
}
