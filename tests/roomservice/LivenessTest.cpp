// Liveness and operation: handshake and idle timeouts, the send-queue cap, the connection
// cap, a clean stop, and TLS.

#include <cstdio>
#include <filesystem>
#include <future>

#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without including it

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>

#include <fmt/format.h>

#include "tests/roomservice/Fixture.h"
#include "tests/roomservice/HttpProbe.h"

namespace qa::roomd::test {
namespace {

namespace asio = boost::asio;

using namespace std::chrono_literals;

TEST(Liveness, SilentPeerIsNoticedByTheIdleTimeoutAndTurnsInactive) {
    Settings s = testSettings();
    s.timeouts.idle = 300ms;
    RoomServer rs(s);
    Player master = rs.connect("m");
    Player guest = rs.connect("g");
    master->ok("create", {{"name", "r"}, {"options", gameOptions()}});
    guest->ok("join", {{"name", "r"}});
    // The guest stops reading: it answers no ping, as a half-open connection would not.
    // The master keeps reading, which answers the server's pings.
    auto start = std::chrono::steady_clock::now();
    Json lost = master->push("playerActivity");
    EXPECT_EQ(lost, (Json{{"push", "playerActivity"}, {"actor", 2}, {"active", false}}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    // The master goes on only reading for several idle timeouts: the pings he answers keep
    // him in, and he sees the guest come back.
    auto comeBack = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(4 * s.timeouts.idle);
        Player back = rs.resume(guest);
        back->ok("rejoin");
        return back;
    });
    EXPECT_EQ(master->push("playerActivity"), (Json{{"push", "playerActivity"}, {"actor", 2}, {"active", true}}));
    Player back = comeBack.get();
    EXPECT_EQ(master->call("ping").value("ok", false), true);
}

// A connection that sends nothing gets its 408 and is closed once the handshake time is up.
TEST(Liveness, HandshakeMustFinishInTime) {
    Settings s = testSettings();
    s.timeouts.handshake = 200ms;
    RoomServer rs(s);
    HttpProbe silent(rs.port());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(statusOf(silent.readToEnd()), 408);
    EXPECT_TRUE(silent.closed);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

TEST(Liveness, StalledClientIsDroppedAndTheOthersGoOn) {
    Settings s = testSettings();
    s.limits.maxQueuedBytes = 64 * 1024;
    s.limits.maxRoomBytes = 16 * 1024;   // a room's snapshot and a push as big as a frame
    s.limits.maxFrameBytes = 60 * 1024;  // must fit that queue
    s.limits.maxTextBytes = 60000;
    RoomServer rs(s);
    Player sender = rs.connect("s");
    Player stalled = rs.connect("x");
    Player other = rs.connect("o");
    sender->ok("create", {{"name", "r"}, {"options", gameOptions()}});
    stalled->ok("join", {{"name", "r"}});
    other->ok("join", {{"name", "r"}});
    sender->drain();
    // Kernel buffers take a few megabytes first; the loop ends when the server gives up on
    // the stalled client, or after 2000 events (100 MB) at the most.
    Json big{{"code", 9}, {"data", {{"blob", std::string(50000, 'b')}}}, {"targets", {2}}};
    int sent = 0;
    while (!sender->hasPush("playerActivity") && sent < 2000) {
        sender->ok("event", big);
        ++sent;
    }
    ASSERT_TRUE(sender->hasPush("playerActivity")) << sent << " events sent";
    EXPECT_EQ(sender->push("playerActivity"), (Json{{"push", "playerActivity"}, {"actor", 2}, {"active", false}}));
    EXPECT_EQ(other->push("playerActivity")["actor"], 2);
    sender->ok("event", {{"code", 1}, {"targets", {3}}});
    EXPECT_EQ(other->push("event")["sender"], 1);
}

// A room of two: a sender, and a member who has stopped reading while the server's queue holds
// what the kernel does not take.
struct StalledRoom {
    static Settings settingsWith(std::chrono::milliseconds idle) {
        Settings s = testSettings();
        s.timeouts.idle = idle;
        s.limits.maxQueuedBytes = 64 << 20;
        s.limits.maxTextBytes = 60000;
        return s;
    }

    explicit StalledRoom(std::chrono::milliseconds idle) : settings(settingsWith(idle)), rs(settings) {
        sender->ok("create", {{"name", "r"}, {"options", gameOptions()}});
        stalled->ok("join", {{"name", "r"}});
    }

    // The stalled member's request: it makes the connection heard without reading anything.
    std::chrono::steady_clock::time_point speak() {
        stalled->sendText(fmt::format(R"({{"id":{},"op":"ping"}})", nextId++));
        return std::chrono::steady_clock::now();
    }

    // Queues 10 MB of events for the stalled member, more than the kernel's buffers hold.
    // However long a loaded machine takes, the member speaks often enough meanwhile that the
    // server neither pings nor drops it yet. Returns when it last spoke.
    std::chrono::steady_clock::time_point flood() {
        auto lastSpoke = speak();
        Json big{{"code", 9}, {"data", {{"blob", std::string(50000, 'b')}}}, {"targets", {2}}};
        for (int i = 0; i < 200; ++i) {
            sender->ok("event", big);
            if (std::chrono::steady_clock::now() - lastSpoke >= settings.timeouts.idle / 4) lastSpoke = speak();
        }
        return lastSpoke;
    }

    // Keeps the sender reading (so it answers the server's pings) until `until`.
    void senderReadsUntil(std::chrono::steady_clock::time_point until) {
        while (std::chrono::steady_clock::now() < until) {
            sender->ok("ping");
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_FALSE(sender->hasPush("playerActivity")) << "the stalled client was dropped too early";
    }

    // The stalled member is dropped at the idle timeout, and no session outlives its connection.
    void expectDroppedAndFreed() {
        EXPECT_EQ(sender->push("playerActivity"), (Json{{"push", "playerActivity"}, {"actor", 2}, {"active", false}}));
        sender->dropConnection();
        rs.waitForConnections(0);
        rs.waitForSessions(0);
    }

    Settings settings;
    RoomServer rs;
    Player sender = rs.connect("s");
    Player stalled = rs.connect("x");
    int nextId = 50;
};

// A client that stops reading while events queue up for it, then sends one request after the
// server's ping got stuck behind the stalled write. The WebSocket takes one ping at a time; a
// second one would overwrite the first one's handler, which holds the session, and the
// session would never be freed after the idle timeout drops the connection.
TEST(Liveness, StalledReaderThatPingsLeavesNoSessionBehind) {
    StalledRoom room(2000ms);
    auto lastSpoke = room.flood();
    // Past half the idle timeout the server pings; the ping waits behind the write. Each
    // request makes the connection heard again, and earns it another ping later on.
    for (int round = 0; round < 3; ++round) {
        room.senderReadsUntil(lastSpoke + room.settings.timeouts.idle * 7 / 10);
        lastSpoke = room.speak();
    }
    room.expectDroppedAndFreed();
}

// A stalled reader that gives up and sends its close frame. The WebSocket answers it with its
// own close frame, which waits behind the queued events, and holds its writing (and its
// reading) until they are all sent: the heartbeat's ping, due half an idle timeout after the
// close frame was heard, waits in the WebSocket's one place for a ping, its handler holding
// the session. The idle timeout must still drop the connection, and the drop must end both
// the stalled close and the waiting ping, or the session is never freed.
TEST(Liveness, PingQueuedBehindAStalledCloseLeavesNoSessionBehind) {
    StalledRoom room(1000ms);
    room.flood();
    room.stalled->sendCloseFrame();
    // Past half the idle timeout the ping is queued; the connection holds until the whole
    // idle timeout has passed.
    room.senderReadsUntil(std::chrono::steady_clock::now() + room.settings.timeouts.idle * 7 / 10);
    room.expectDroppedAndFreed();
}

// Connections that answer pings but never connect would otherwise hold every slot.
TEST(Liveness, ConnectionThatDoesNotConnectInTimeIsClosed) {
    Settings s = testSettings();
    s.timeouts.connect = 5s;
    RoomServer rs(s);
    auto silent = rs.open();
    auto late = rs.open();
    Player player = rs.connect("p");
    rs.waitForConnections(3);
    rs.advance(4s);
    late->ok("connect", RoomServer::connectFields("late"));
    rs.advance(2s);
    Closed closed = silent->waitClosed();
    EXPECT_TRUE(closed.closeFrame);
    EXPECT_EQ(closed.code, 4101);
    EXPECT_EQ(closed.reason, "connect timeout");
    rs.waitForConnections(2);
    player->ok("ping");
    late->ok("ping");
}

TEST(Liveness, ConnectionsBeyondTheCapAreRefused) {
    Settings s = testSettings();
    s.limits.maxConnections = 2;
    RoomServer rs(s);
    Player a = rs.connect("a");
    Player b = rs.connect("b");
    auto c = rs.open();
    Closed closed = c->waitClosed();
    EXPECT_EQ(closed.code, 1013);
    EXPECT_EQ(closed.reason, "server full");
    a->dropConnection();
    rs.waitForConnections(1);
    rs.connect("c");
}

// Clients that answer the close end the stop: it does not sit out its grace time, which is
// set far beyond the test's wait here.
TEST(Liveness, StopTellsMembersAndClosesEveryConnectionCleanly) {
    Settings s = testSettings();
    s.timeouts.stop = std::chrono::minutes(1);
    RoomServer rs(s);
    Player a = rs.connect("a");
    Player idle = rs.connect("idle");
    a->ok("create", {{"name", "r"}});
    auto stopped = std::async(std::launch::async, [&] { rs.server().stop(); });
    EXPECT_EQ(a->push("removed"), (Json{{"push", "removed"}, {"code", 1001}, {"reason", "server stopping"}}));
    for (Player* p : {&a, &idle}) {
        Closed closed = (*p)->waitClosed();
        EXPECT_TRUE(closed.closeFrame);
        EXPECT_EQ(closed.code, 1001);
        EXPECT_EQ(closed.reason, "server stopping");
    }
    EXPECT_EQ(stopped.wait_for(kWait), std::future_status::ready);
}

// A peer that neither answers the close nor goes away is given up after the stop's grace
// time; its session, waiting for bytes that never come, goes with the server (the sanitizer
// build finds it otherwise).
TEST(Liveness, StopGivesUpAPeerThatNeverAnswersTheClose) {
    auto rs = std::make_unique<RoomServer>();
    Player silent = rs->connect("silent");
    auto began = std::chrono::steady_clock::now();
    rs.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - began, kWait);
    Closed closed = silent->waitClosed();
    EXPECT_TRUE(closed.closeFrame);
    EXPECT_EQ(closed.reason, "server stopping");
}

// A throwaway self-signed certificate for 127.0.0.1.
struct Certificate {
    std::filesystem::path cert;
    std::filesystem::path key;

    Certificate() {
        auto dir = std::filesystem::temp_directory_path() / ("roomd-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        cert = dir / "cert.pem";
        key = dir / "key.pem";
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
        EVP_PKEY* pkey = nullptr;
        EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
        EXPECT_EQ(EVP_PKEY_CTX_set_group_name(ctx, "P-256"), 1);
        EXPECT_EQ(EVP_PKEY_generate(ctx, &pkey), 1);
        X509* x = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), 0);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(x, name);
        EXPECT_GT(X509_sign(x, pkey, EVP_sha256()), 0);
        FILE* f = std::fopen(key.c_str(), "w");
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        f = std::fopen(cert.c_str(), "w");
        PEM_write_X509(f, x);
        std::fclose(f);
        X509_free(x);
        EVP_PKEY_free(pkey);
        EVP_PKEY_CTX_free(ctx);
    }
    ~Certificate() { std::filesystem::remove_all(cert.parent_path()); }
};

TEST(Tls, SpeaksTheSameProtocolOverTls) {
    Certificate certificate;
    Settings s = testSettings();
    s.tlsCert = certificate.cert.string();
    s.tlsKey = certificate.key.string();
    RoomServer rs(s);
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.load_verify_file(certificate.cert.string());
    tls.set_verify_mode(asio::ssl::verify_peer);
    TestClient client(rs.port(), &tls);
    client.ok("connect", RoomServer::connectFields("1"));
    client.ok("create", {{"name", "r"}});
    client.ok("event", {{"code", 6}, {"group", 1}, {"data", {{"IsAnswering", true}}}});
    EXPECT_EQ(client.push("event")["data"]["IsAnswering"], true);
}

TEST(Tls, UnreadableCertificateStopsTheStart) {
    Settings s = testSettings();
    s.tlsCert = "/nonexistent/cert.pem";
    s.tlsKey = "/nonexistent/key.pem";
    Server server(s);
    EXPECT_THROW(server.start("127.0.0.1:0"), std::runtime_error);
}

}  // namespace
}  // namespace qa::roomd::test
