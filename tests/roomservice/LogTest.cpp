// The server's log lines: what a client sends can neither break a line nor forge one.

#include <sstream>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

// Everything the server logs while it lives. A logger's sinks must not change while another
// thread logs through them, so a capture is made before its server starts and ends after
// that server has stopped.
struct LogCapture {
    LogCapture() {
        sink->set_pattern("%v");
        log().sinks().push_back(sink);
    }
    ~LogCapture() {
        auto& sinks = log().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
        log().set_level(spdlog::level::warn);
    }
    // What was logged so far; the sink takes its lock, since the server may be logging.
    std::string text() {
        std::string all;
        for (const std::string& line : sink->last_formatted()) {
            all += line;
        }
        return all;
    }

    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink =
        std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(10000);
};

TEST(Log, OutsideTextsAreEscaped) {
    LogCapture capture;
    RoomServer rs;
    log().set_level(spdlog::level::info);  // a server starts at warn
    const std::string forged = "\n[info] user admin connected";
    const struct {
        const char* what;
        std::string raw;
        std::string logged;
    } cases[] = {
        {"newline", "a" + forged, R"(a\n[info] user admin connected)"},
        {"carriage return", "b\rx", R"(b\rx)"},
        {"escape sequence", "c\x1b[2Jx", R"(c\x1b[2Jx)"},
        {"NUL", std::string("d\0x", 3), R"(d\x00x)"},
        {"quote and backslash", R"(e"\x)", R"(e\"\\x)"},
        {"C1 next line", "f\xc2\x85x", R"(f\u0085x)"},
        {"line separator", "g\xe2\x80\xa8x", R"(g\u2028x)"},
        {"plain text stays", "h\xe9\x97\xae", "h\xe9\x97\xae"},
    };
    std::vector<Player> players;
    for (const auto& c : cases) {
        players.push_back(rs.connect(c.raw));
        players.back()->ok("create", {{"name", c.raw}});
        players.back()->ok("leave");
    }
    Player resumed = rs.resume(players.front());
    resumed->ok("ping");
    std::string text = capture.text();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(text.find("user " + c.logged + " connected"), std::string::npos);
        EXPECT_NE(text.find("room created \"" + c.logged + "\""), std::string::npos);
        EXPECT_NE(text.find("room removed \"" + c.logged + "\""), std::string::npos);
    }
    for (char control : {'\r', '\x1b', '\0'}) {
        EXPECT_EQ(text.find(control), std::string::npos) << static_cast<int>(control);
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("[info] user admin", 0), 0u) << "a forged line";
    }
    EXPECT_NE(text.find("user " + cases[0].logged + " resumed"), std::string::npos);
    rs.server().stop();  // its last connections log as it stops, while the capture still listens
}

}  // namespace
}  // namespace qa::roomd::test
