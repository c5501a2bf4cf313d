// The HTTP side of the server's one port: the web client's files with their types and cache
// headers, every way out of the web root refused, bad and slow requests answered with a clear
// status, and a room that plays on through all of it.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "roomservice/HttpChecks.h"
#include "roomservice/QrRoute.h"
#include "tests/Skip.h"
#include "tests/roomservice/Fixture.h"
#include "tests/roomservice/HttpProbe.h"

namespace qa::roomd::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A web root with the client's kinds of files, and, next to it, a file nobody may read.
struct WebFolder {
    fs::path dir = fs::temp_directory_path() / ("roomd-web-" + std::to_string(::getpid()));
    fs::path root = dir / "root";

    WebFolder() {
        write(root / "index.html", "<!doctype html><title>qa</title>");
        write(root / "qagame.wasm", std::string("\0asm\1\0\0\0", 8));
        write(root / "qagame.js", "console.log(1)");
        write(root / "qagame.js.gz", "gzipped bytes");
        write(root / "assets" / "ui.png", "png");
        write(root / ".hidden", "hidden");
        write(dir / "secret.txt", "secret");
        fs::create_symlink(dir / "secret.txt", root / "out.txt");
        fs::create_symlink(root / "qagame.js", root / "in.js");
    }
    ~WebFolder() { fs::remove_all(dir); }
};

Settings webSettings(const fs::path& root) {
    Settings s = testSettings();
    s.webRoot = root.string();
    s.timeouts.handshake = 300ms;
    return s;
}

std::string get(std::uint16_t port, const std::string& target, const std::string& extra = "") {
    HttpProbe probe(port);
    probe.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n");
    return probe.readToEnd();
}

// Two players in a room, who check after each abuse that the room still carries events.
struct PlayingRoom {
    explicit PlayingRoom(RoomServer& rs) : master(rs.connect("m")), guest(rs.connect("g")) {
        master->ok("create", {{"name", "r"}, {"options", gameOptions()}});
        guest->ok("join", {{"name", "r"}});
        master->drain();
    }
    void stillPlays() {
        guest->ok("event", {{"code", 1}, {"targets", {1}}, {"data", {{"n", ++n}}}});
        EXPECT_EQ(master->push("event")["data"]["n"], n);
    }
    Player master;
    Player guest;
    int n = 0;
};

TEST(Http, ServesTheWebClientWithItsTypesAndRevalidation) {
    WebFolder web;
    RoomServer rs(webSettings(web.root));
    struct Case {
        std::string target;
        std::string type;
        std::string body;
    };
    for (const Case& c : std::vector<Case>{
             {"/", "text/html; charset=utf-8", "<!doctype html><title>qa</title>"},
             {"/?room=%E5%91%A8%E6%9C%AB%E6%B4%BE%E5%AF%B9", "text/html; charset=utf-8",
              "<!doctype html><title>qa</title>"},
             // A join link past the bound of other targets is still the page's: the game judges the name.
             {"/?room=" + std::string(3000, 'x'), "text/html; charset=utf-8", "<!doctype html><title>qa</title>"},
             {"/qagame.wasm", "application/wasm", std::string("\0asm\1\0\0\0", 8)},
             {"/qagame.js", "text/javascript; charset=utf-8", "console.log(1)"},
             {"/assets/ui.png", "image/png", "png"},
             {"/in.js", "text/javascript; charset=utf-8", "console.log(1)"},
         }) {
        std::string response = get(rs.port(), c.target);
        EXPECT_EQ(statusOf(response), 200) << c.target;
        EXPECT_EQ(headerOf(response, "Content-Type"), c.type) << c.target;
        EXPECT_EQ(headerOf(response, "Cache-Control"), "no-cache") << c.target;
        EXPECT_EQ(bodyOf(response), c.body) << c.target;
    }
    std::string first = get(rs.port(), "/qagame.wasm");
    std::string etag = headerOf(first, "ETag");
    ASSERT_FALSE(etag.empty());
    std::string again = get(rs.port(), "/qagame.wasm", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(statusOf(again), 304);
    EXPECT_EQ(bodyOf(again), "");
    // A new build of the file is fetched anew.
    write(web.root / "qagame.wasm", std::string("\0asm\1\0\0\0new", 11));
    fs::last_write_time(web.root / "qagame.wasm", fs::last_write_time(web.root / "qagame.wasm") + 1s);
    std::string replaced = get(rs.port(), "/qagame.wasm", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(statusOf(replaced), 200);
    EXPECT_NE(headerOf(replaced, "ETag"), etag);

    std::string packed = get(rs.port(), "/qagame.js", "Accept-Encoding: gzip, deflate\r\n");
    EXPECT_EQ(headerOf(packed, "Content-Encoding"), "gzip");
    EXPECT_EQ(headerOf(packed, "Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(bodyOf(packed), "gzipped bytes");

    HttpProbe head(rs.port());
    head.send("HEAD /qagame.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string headed = head.readToEnd();
    EXPECT_EQ(statusOf(headed), 200);
    EXPECT_EQ(headerOf(headed, "Content-Length"), "14");
    EXPECT_EQ(bodyOf(headed), "");
}

// The web build's files: a name with its content's digest is kept for a year, anything else
// is revalidated; the twin sent is the best one the browser accepts.
TEST(Http, DigestedFilesAreKeptForAYearAndTwinsFollowTheEncodings) {
    WebFolder web;
    write(web.root / "qagame.0123456789ab.wasm", "plain");
    write(web.root / "qagame.0123456789ab.wasm.gz", "gz");
    write(web.root / "qagame.0123456789ab.wasm.br", "br");
    write(web.root / "qagame.0123456789a.wasm", "eleven digits");
    write(web.root / "qagame.0123456789AB.wasm", "upper case");
    write(web.root / "manifest.webmanifest", "{}");
    RoomServer rs(webSettings(web.root));
    const std::string year = "public, max-age=31536000, immutable";
    struct Case {
        int line;
        std::string target;
        std::string acceptEncoding;
        std::string body;
        std::string encoding;
        std::string cacheControl;
    };
    const Case cases[] = {
        {__LINE__, "/qagame.0123456789ab.wasm", "", "plain", "", year},
        {__LINE__, "/qagame.0123456789ab.wasm", "gzip", "gz", "gzip", year},
        {__LINE__, "/qagame.0123456789ab.wasm", "gzip, deflate, br", "br", "br", year},
        {__LINE__, "/qagame.0123456789ab.wasm", "br;q=0, gzip", "gz", "gzip", year},
        {__LINE__, "/qagame.0123456789ab.wasm?v=1", "br", "br", "br", year},
        {__LINE__, "/qagame.0123456789a.wasm", "", "eleven digits", "", "no-cache"},
        {__LINE__, "/qagame.0123456789AB.wasm", "", "upper case", "", "no-cache"},
        {__LINE__, "/?room=WFQ3", "gzip, br", "<!doctype html><title>qa</title>", "", "no-cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        std::string response =
            get(rs.port(), c.target, c.acceptEncoding.empty() ? "" : "Accept-Encoding: " + c.acceptEncoding + "\r\n");
        EXPECT_EQ(statusOf(response), 200);
        EXPECT_EQ(bodyOf(response), c.body);
        EXPECT_EQ(headerOf(response, "Content-Encoding"), c.encoding);
        EXPECT_EQ(headerOf(response, "Cache-Control"), c.cacheControl);
    }
    EXPECT_EQ(headerOf(get(rs.port(), "/manifest.webmanifest"), "Content-Type"), "application/manifest+json");
}

// Found by the HTTP fuzz target: a HEAD of a missing or refused path was answered with its
// body, which on a kept-alive connection the client reads as the start of its next response.
TEST(Http, HeadAnswersNeverCarryABody) {
    WebFolder web;
    RoomServer rs(webSettings(web.root));
    HttpProbe probe(rs.port());
    probe.send(
        "HEAD /missing.js HTTP/1.1\r\nHost: x\r\n\r\n"
        "HEAD /%2e%2e/secret.txt HTTP/1.1\r\nHost: x\r\n\r\n"
        "HEAD /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /qagame.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string all = probe.readToEnd();
    std::vector<int> statuses;
    for (std::size_t at = 0; (at = all.find("HTTP/1.1 ", at)) != std::string::npos; at += 9) {
        statuses.push_back(std::stoi(all.substr(at + 9, 3)));
    }
    EXPECT_EQ(statuses, (std::vector<int>{404, 400, 200, 200})) << all;
    // Each HEAD answer ends with its headers, so the next one follows at once.
    EXPECT_EQ(all.find("404 not found"), std::string::npos) << all;
    EXPECT_EQ(all.find("400 bad path"), std::string::npos) << all;
    EXPECT_EQ(bodyOf(all.substr(all.rfind("HTTP/1.1 "))), "console.log(1)");
}

TEST(Http, NothingOutsideTheWebRootAndNoListing) {
    WebFolder web;
    RoomServer rs(webSettings(web.root));
    struct Case {
        std::string target;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {"/../secret.txt", 400},
             {"/assets/../../secret.txt", 400},
             {"/%2e%2e/secret.txt", 400},
             {"/%2E%2e%2fsecret.txt", 400},
             {"/assets/..%2f..%2fsecret.txt", 400},
             {"/.%2e/secret.txt", 400},
             {"/./index.html", 400},
             {"/.hidden", 400},
             {"/index.html%00.png", 400},
             {"/%zz", 400},
             {"/%2", 400},
             {"http://127.0.0.1/index.html", 400},
             {"/out.txt", 404},  // a link out of the root
             {"/assets", 404},
             {"/assets/", 404},
             {"/missing.js", 404},
         }) {
        std::string response = get(rs.port(), c.target);
        EXPECT_EQ(statusOf(response), c.status) << c.target;
        EXPECT_EQ(response.find("secret"), std::string::npos) << c.target;
    }
}

TEST(Http, BadRequestsGetAClearStatusAndTheRoomPlaysOn) {
    WebFolder web;
    RoomServer rs(webSettings(web.root));
    PlayingRoom room(rs);
    std::string many;
    for (int i = 0; i < 80; ++i) many += "X-Many-" + std::to_string(i) + ": 1\r\n";
    struct Case {
        std::string name;
        std::string bytes;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {"unknown method", "BREW / HTTP/1.1\r\nHost: x\r\n\r\n", 501},
             {"POST", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab", 405},
             {"DELETE", "DELETE /index.html HTTP/1.1\r\nHost: x\r\n\r\n", 405},
             {"GET with a body", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 400},
             {"oversized header", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
             {"too many headers", "GET / HTTP/1.1\r\nHost: x\r\n" + many + "\r\n", 431},
             {"long target", "GET /" + std::string(3000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
             {"not HTTP", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 400},
             {"broken line", "GET/HTTP/1.1\r\n\r\n", 400},
             {"no Host", "GET / HTTP/1.1\r\n\r\n", 400},
             {"two Hosts", "GET / HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", 400},
             {"a Transfer-Encoding", "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: identity\r\n\r\n", 400},
             {"a chunked GET", "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
             {"a WebSocket key of 15 bytes",
              "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25j\r\nSec-WebSocket-Version: 13\r\n\r\n",
              400},
             {"a WebSocket key that is no base64",
              "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZ!==\r\nSec-WebSocket-Version: 13\r\n\r\n",
              400},
         }) {
        HttpProbe probe(rs.port());
        probe.send(c.bytes);
        std::string response = probe.readToEnd();
        EXPECT_EQ(statusOf(response), c.status) << c.name;
        EXPECT_TRUE(probe.closed) << c.name;
        if (c.status == 405 || c.status == 501) {
            EXPECT_EQ(headerOf(response, "Allow"), "GET, HEAD") << c.name;
        }
        room.stillPlays();
    }
}

TEST(Http, SlowHeadersTimeOutWhileTheRoomPlaysOn) {
    WebFolder web;
    RoomServer rs(webSettings(web.root));
    PlayingRoom room(rs);
    HttpProbe slow(rs.port());
    slow.send("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        room.stillPlays();
        slow.send("a");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);  // the room did not wait for it
    EXPECT_EQ(statusOf(slow.readToEnd()), 408);
    EXPECT_TRUE(slow.closed);
    room.stillPlays();
}

TEST(Http, KeepAliveRequestsShareTheFloodLimit) {
    WebFolder web;
    Settings s = webSettings(web.root);
    s.limits.messagesPerSecond = 3;
    RoomServer rs(s);
    HttpProbe probe(rs.port());
    std::string four;
    for (int i = 0; i < 4; ++i) four += "GET /qagame.js HTTP/1.1\r\nHost: x\r\n\r\n";
    probe.send(four);
    std::string all = probe.readToEnd();
    int ok = 0;
    for (auto at = all.find("HTTP/1.1 200"); at != std::string::npos; at = all.find("HTTP/1.1 200", at + 1)) ++ok;
    EXPECT_EQ(ok, 3);
    EXPECT_NE(all.find("HTTP/1.1 429"), std::string::npos);
    EXPECT_TRUE(probe.closed);
}

TEST(Http, HttpConnectionsCountAgainstTheConnectionCap) {
    WebFolder web;
    Settings s = webSettings(web.root);
    s.limits.maxConnections = 2;
    s.timeouts.handshake = 3s;  // the browser's connection stays open meanwhile
    RoomServer rs(s);
    Player a = rs.connect("a");
    HttpProbe browser(rs.port());
    browser.send("GET /qagame.js HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusOf(browser.readUntil("console.log(1)")), 200);
    auto third = rs.open();
    EXPECT_EQ(third->waitClosed().reason, "server full");
    EXPECT_EQ(statusOf(get(rs.port(), "/")), 503);
    browser.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string second = browser.readToEnd();  // its place is its own: it goes on being served
    EXPECT_NE(second.find("<title>qa</title>"), std::string::npos);
    rs.connect("b");  // the place it gave back
}

// How the game opens its own server to the players on its network, once the host agrees.
TEST(Http, AServerThatRunsCanListenOnAnotherAddressToo) {
    WebFolder web;
    RoomServer rs(webSettings(web.root));
    PlayingRoom room(rs);
    std::uint16_t more = rs.server().listenAlso("127.0.0.2:0");
    HttpProbe other(more, "127.0.0.2");
    other.send("GET /?room=r HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(other.readToEnd().find("<title>qa</title>"), std::string::npos);
    EXPECT_THROW(rs.server().listenAlso("127.0.0.2:" + std::to_string(more)), std::runtime_error);
    room.stillPlays();
}

TEST(Http, TheNodesHealthAndFiguresHaveRoutesOfTheirOwn) {
    RoomServer rs;
    EXPECT_EQ(bodyOf(get(rs.port(), "/healthz")), "ok\n");
    std::string metrics = get(rs.port(), "/metrics?x=1");
    EXPECT_EQ(statusOf(metrics), 200);
    EXPECT_EQ(headerOf(metrics, "Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
}

TEST(Http, ABuildWithoutTheWebClientSaysSo) {
    RoomServer rs(webSettings(fs::temp_directory_path() / "roomd-no-such-web-root"));
    std::string page = get(rs.port(), "/");
    EXPECT_EQ(statusOf(page), 200);
    EXPECT_NE(page.find("without the web client"), std::string::npos);
    EXPECT_EQ(statusOf(get(rs.port(), "/qagame.wasm")), 404);
    EXPECT_EQ(statusOf(get(rs.port(), "/%2e%2e/etc/passwd")), 400);
}

// What zbarimg reads in a picture file, its last newline aside; "" when it reads nothing.
std::string readQrCode(const fs::path& picture) {
    std::string read;
    if (FILE* zbar = popen(("zbarimg --quiet --raw '" + picture.string() + "' 2>/dev/null").c_str(), "r")) {
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, zbar)) read += chunk;
        pclose(zbar);
    }
    if (!read.empty() && read.back() == '\n') read.pop_back();
    return read;
}

TEST(Http, TheQrRouteDrawsItsTextAsAPngPicture) {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) QA_SKIP() << "no zbarimg to read the QR code";
    RoomServer rs;
    const std::string link = "http://192.168.1.20:7350/?room=周末 派对+1";
    // As the page asks: every byte outside the unreserved ones escaped; a form's "+" is a blank.
    std::string response = get(rs.port(),
                               "/qr?side=300&text=http%3A%2F%2F192.168.1.20%3A7350%2F%3Froom%3D"
                               "%E5%91%A8%E6%9C%AB+%E6%B4%BE%E5%AF%B9%2B1");
    ASSERT_EQ(statusOf(response), 200) << response.substr(0, 300);
    EXPECT_EQ(headerOf(response, "Content-Type"), "image/png");
    const std::string png = bodyOf(response);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto bigEndian = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    EXPECT_EQ(bigEndian(16), 300u) << "width";
    EXPECT_EQ(bigEndian(20), 300u) << "height";
    const fs::path file = fs::temp_directory_path() / ("roomd-qr-" + std::to_string(::getpid()) + ".png");
    write(file, png);
    EXPECT_EQ(readQrCode(file), link);
    fs::remove(file);

    HttpProbe head(rs.port());
    head.send("HEAD /qr?text=x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string headed = head.readToEnd();
    EXPECT_EQ(statusOf(headed), 200);
    EXPECT_EQ(bodyOf(headed), "");
    EXPECT_NE(headerOf(headed, "Content-Length"), "0");
}

TEST(Http, TheQrRouteRefusesWhatItCannotDrawWithAClear400) {
    RoomServer rs;
    PlayingRoom room(rs);
    const std::string longest(kMaxQrText, 'a');
    EXPECT_EQ(statusOf(get(rs.port(), "/qr?text=" + longest)), 200) << "the longest text";
    struct Case {
        std::string query;
        std::string says;
    };
    for (const Case& c : std::vector<Case>{
             {"", "400 the text to draw is missing"},
             {"?side=300", "400 the text to draw is missing"},
             {"?text=", "400 the text to draw is missing"},
             {"?text=" + longest + "a", "400 the text is longer than 1024 bytes"},
             {"?text=%zz", "400 the query holds a broken %-escape"},
             {"?text=a%4", "400 the query holds a broken %-escape"},
             {"?text=a&side=%", "400 the query holds a broken %-escape"},
             {"?text=a&side=63", "400 side must be a whole number from 64 to 1024"},
             {"?text=a&side=1025", "400 side must be a whole number from 64 to 1024"},
             {"?text=a&side=300px", "400 side must be a whole number from 64 to 1024"},
             {"?text=a&side=-300", "400 side must be a whole number from 64 to 1024"},
             {"?text=" + longest + "&side=64", "400 a QR code of 1024 bytes does not fit in 64 pixels"},
         }) {
        std::string response = get(rs.port(), "/qr" + c.query);
        EXPECT_EQ(statusOf(response), 400) << c.query.substr(0, 40);
        EXPECT_EQ(bodyOf(response), c.says + "\n") << c.query.substr(0, 40);
    }
    // 1024 bytes of text, every one escaped as the page does, fit the request line's bound for
    // /qr; past that bound the doorway refuses it before the route sees it.
    std::string escaped;
    for (int i = 0; i < 341; ++i) escaped += "%E5%91%A8";  // 周, three bytes each
    EXPECT_EQ(statusOf(get(rs.port(), "/qr?side=1024&text=a" + escaped)), 200) << "1024 bytes of UTF-8";
    EXPECT_EQ(statusOf(get(rs.port(), "/qr?text=" + std::string(kMaxQrTargetBytes, 'a'))), 414);
    room.stillPlays();
}

// The p99 of `n` pings of `member`, in milliseconds.
double pingP99(Player& member, int n) {
    std::vector<double> took;
    for (int i = 0; i < n; ++i) {
        auto began = std::chrono::steady_clock::now();
        member->ok("ping");
        took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    std::sort(took.begin(), took.end());
    return took[static_cast<std::size_t>(n) * 99 / 100];
}

// Big pictures of texts never asked before, four clients at a time: drawn away from the
// network threads, they leave a room's member his time, and the flood is told to wait (503)
// rather than queued without end.
TEST(Http, AFloodOfQrCodesLeavesTheRoomsTheirTime) {
    RoomServer rs;
    Player member = rs.connect("member");
    member->ok("create", {{"name", "r"}});
    double quiet = pingP99(member, 300);
    std::atomic<bool> flooding{true};
    std::atomic<int> drawn{0};
    std::atomic<int> deferred{0};
    std::vector<std::thread> flooders;
    for (int f = 0; f < 4; ++f) {
        flooders.emplace_back([&, f] {
            for (int i = 0; flooding; ++i) {
                std::string text = std::to_string(f) + "-" + std::to_string(i) + "-" + std::string(1000, 'q');
                int status = statusOf(get(rs.port(), "/qr?side=1024&text=" + text));
                (status == 200 ? drawn : deferred).fetch_add(status == 200 || status == 503 ? 1 : 0);
            }
        });
    }
    std::this_thread::sleep_for(100ms);  // the drawing thread busy, the waiting line full
    double flooded = pingP99(member, 300);
    flooding = false;
    for (auto& t : flooders) t.join();
    ASSERT_GT(drawn.load(), 0);
    // A room's ping is a fraction of a millisecond, and a picture takes tens of them: the
    // bound is at least 10 ms, so that scheduling noise on two busy cores does not count as the
    // flood's, while pictures drawn on a network thread (30 ms and more each, one after another)
    // would.
    EXPECT_LT(flooded, std::max(3 * quiet, 10.0))
        << "quiet p99 " << quiet << " ms; " << drawn << " drawn, " << deferred << " told to wait";
}

TEST(Http, AQrCodeAskedAgainIsAnsweredFromWhatWasKept) {
    RoomServer rs;
    const std::string target = "/qr?side=1024&text=" + std::string(1000, 'k');
    auto timed = [&] {
        auto began = std::chrono::steady_clock::now();
        std::string response = get(rs.port(), target);
        EXPECT_EQ(statusOf(response), 200);
        return std::make_pair(std::chrono::steady_clock::now() - began, bodyOf(response));
    };
    auto [first, drawnPng] = timed();
    // The quickest of a few answers again: one of them slowed by a busy machine is not the
    // picture drawn a second time.
    auto again = first;
    for (int i = 0; i < 5; ++i) {
        auto [took, keptPng] = timed();
        EXPECT_EQ(keptPng, drawnPng);
        again = std::min(again, took);
    }
    EXPECT_LT(again * 3, first) << "every answer again took as long as drawing";
}

// A page of another site, opened in the host's own browser, must not reach the game's
// server; nor may a name rebound to 127.0.0.1. The desktop game sends no Origin at all.
TEST(Http, AWebSocketFromAPageOfAnotherOriginIsRefused) {
    Settings settings = testSettings();
    settings.allowedOrigins = {"https://game.example"};
    RoomServer rs(settings);
    const std::string self = "127.0.0.1:" + std::to_string(rs.port());
    struct Case {
        const char* what;
        std::string host;
        std::string origin;  // empty: no Origin header
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {"the desktop game", self, "", 101},
             {"the server's own page", self, "http://" + self, 101},
             {"its own page by name", "localhost:7350", "http://localhost:7350", 101},
             {"a configured origin", self, "https://game.example", 101},
             {"another site", self, "http://evil.example", 403},
             {"another port of the same machine", self, "http://127.0.0.1:1", 403},
             {"a name rebound to this machine", "evil.example:7350", "http://evil.example:7350", 403},
             {"https claimed over plain http", self, "https://" + self, 403},
         }) {
        HttpProbe probe(rs.port());
        std::string origin = c.origin.empty() ? "" : "Origin: " + c.origin + "\r\n";
        probe.send("GET / HTTP/1.1\r\nHost: " + c.host +
                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                   origin + "\r\n");
        EXPECT_EQ(statusOf(probe.readUntil("\r\n\r\n")), c.status) << c.what;
    }
}

TEST(Http, OnlyLoopbackOrTheConfiguredScraperReadsTheMetrics) {
    Settings settings;
    settings.metricsFrom = "10.0.0.5";
    struct Case {
        const char* peer;
        bool may;
    };
    for (const Case& c :
         {Case{"127.0.0.1", true}, Case{"127.3.4.5", true}, Case{"::1", true}, Case{"::ffff:127.0.0.1", true},
          Case{"10.0.0.5", true}, Case{"10.0.0.6", false}, Case{"192.168.1.20", false},
          Case{"::ffff:192.168.1.20", false}, Case{"unknown peer", false}}) {
        EXPECT_EQ(mayScrape(c.peer, settings), c.may) << c.peer;
    }
    RoomServer rs;
    EXPECT_EQ(statusOf(get(rs.port(), "/metrics")), 200);
}

}  // namespace
}  // namespace qa::roomd::test
