// The settings file: every key read, every mistake reported with file and line.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "roomservice/Server.h"
#include "roomservice/Settings.h"
#include "tests/Skip.h"

namespace qa::roomd {
namespace {

// Each test gets one file, named after the process id so that test processes running side by side
// don't overwrite each other's. It is removed after the test, also when the test failed.
struct SettingsFile : testing::Test {
    std::filesystem::path write(const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anybody reads the path. Opening it also empties the file, so a later write
        // replaces the earlier text.
        std::ofstream(path) << text;
        return path;
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("roomd-" + std::to_string(::getpid()) + ".toml");
};

TEST_F(SettingsFile, ReadsEveryKindOfKey) {
    Settings s = loadSettingsFile(write(R"(
app_id = "abcdefghijklmnopqr"
app_key = "k"
listen = "0.0.0.0:9000"
threads = 3
web_root = "/srv/qagame/web"
[limits]
max_connections = 7
max_http_headers = 40
max_keys = 16
max_queued_bytes = 2048
[timeouts]
idle_ms = 1500
)"));
    EXPECT_EQ(s.appId, "abcdefghijklmnopqr");
    EXPECT_EQ(s.appKey, "k");
    EXPECT_EQ(s.listen, "0.0.0.0:9000");
    EXPECT_EQ(s.threads, 3);
    EXPECT_EQ(s.webRoot, "/srv/qagame/web");
    EXPECT_EQ(s.limits.maxHttpHeaders, 40u);
    // Its neighbour max_http_headers was set above; setting one key of a table leaves the table's
    // other keys at their defaults.
    EXPECT_EQ(s.limits.maxHttpHeaderBytes, 8192u);
    EXPECT_EQ(s.limits.maxConnections, 7u);
    EXPECT_EQ(s.limits.maxKeys, 16u);
    EXPECT_EQ(s.limits.maxQueuedBytes, 2048u);
    EXPECT_EQ(s.timeouts.idle, std::chrono::milliseconds(1500));
    EXPECT_EQ(s.limits.maxFrameBytes, 65536u);  // untouched keys keep their defaults
    EXPECT_EQ(s.timeouts.handshake, std::chrono::milliseconds(10000));
}

TEST_F(SettingsFile, MistakesNameFileAndLine) {
    struct Case {
        int line;
        const char* text;
        const char* where;  // ":LINE: " part of the message
        const char* what;
    };
    const Case cases[] = {
        {__LINE__, "app_id = \"a\"\nlisten = 7350\n", ":2: ", "text"},
        {__LINE__, "[limits]\nmax_keys = \"64\"\n", ":2: ", "whole number"},
        {__LINE__, "[limits]\n\nmax_keys = 0\n", ":3: ", "out of range"},
        {__LINE__, "[limits]\nmax_frame_bytes = 1.5\n", ":2: ", "whole number"},
        {__LINE__, "lsiten = \"x\"\n", ":1: ", "unknown key 'lsiten'"},
        {__LINE__, "[limits]\nmax_rom = 1\n", ":2: ", "unknown key 'limits.max_rom'"},
        {__LINE__, "[timeout]\nidle_ms = 1\n", ":1: ", "unknown key 'timeout'"},
        {__LINE__, "limits = 3\n", ":1: ", "table"},
        {__LINE__, "app_key = \"unterminated\n", ":1: ", ""},
        {__LINE__, "app_id = \"a\"\napp_id = \"b\"\n", ":2: ", ""},
        {__LINE__, "app_id = \"a\"\ntls_cert = \"/etc/hostname\\u0000.pem\"\n", ":2: ", "NUL character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        write(c.text);
        try {
            loadSettingsFile(path);
            // Records the failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SettingsError& e) {
            std::string message = e.what();
            // Searching backwards from position 0 can match only at the very start, so the message
            // has to begin with the path and the line.
            EXPECT_EQ(message.rfind(path.string() + c.where, 0), 0u) << message;
            EXPECT_NE(message.find(c.what), std::string::npos) << message;
        }
    }
}

TEST(Settings, DefaultPairHasTheGamesShape) {
    Settings s;
    EXPECT_EQ(std::string(s.appId).size(), 18u);
    EXPECT_EQ(s.appId.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    EXPECT_EQ(s.appKey.size(), 40u);
    EXPECT_EQ(s.appKey.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
              std::string::npos);
}

// The environment belongs to the whole process, so each variable is set just before the check that
// reads it. XDG_CONFIG_HOME goes before HOME and must be unset for the second path to be seen.
TEST(Settings, KeyFromTheEnvironmentAndTheDefaultPlaceOfTheFile) {
    Settings s;
    ::setenv(kAppKeyVariable, "fromTheEnvironment", 1);
    applyEnvironment(s);
    EXPECT_EQ(s.appKey, "fromTheEnvironment");
    ::unsetenv(kAppKeyVariable);

    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(defaultSettingsPath(), std::filesystem::path("/cfg/qagame/roomd.toml"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/x", 1);
    EXPECT_EQ(defaultSettingsPath(), std::filesystem::path("/home/x/.config/qagame/roomd.toml"));
}

// Settings that contradict each other are refused by the constructor, before any port is opened; a
// bad listen address shows only in start().
TEST(Settings, ServerRefusesSettingsItCannotRunWith) {
    Settings halfTls;
    halfTls.tlsCert = "cert.pem";
    EXPECT_THROW(Server{halfTls}, SettingsError);
    Settings noKey;
    noKey.appKey.clear();
    EXPECT_THROW(Server{noKey}, SettingsError);
    // Every reply and push must fit a send queue: a room's snapshot, an event as big as a frame.
    Settings bigRooms;
    // A snapshot as big as the whole queue leaves no space for the text around it.
    bigRooms.limits.maxRoomBytes = bigRooms.limits.maxQueuedBytes;
    EXPECT_THROW(Server{bigRooms}, SettingsError);
    Settings bigFrames;
    bigFrames.limits.maxFrameBytes = bigFrames.limits.maxQueuedBytes;
    EXPECT_THROW(Server{bigFrames}, SettingsError);
    Settings tight;
    // The largest room size that is still accepted: snapshot and overhead together fill the queue
    // exactly. The test fails if the constructor throws here.
    tight.limits.maxRoomBytes = tight.limits.maxQueuedBytes - snapshotOverheadBytes(tight.limits);
    Server{tight};
    Server ok{Settings{}};
    EXPECT_THROW(ok.start("no-port-here"), std::runtime_error);
    EXPECT_THROW(ok.start("127.0.0.1:notaport"), std::runtime_error);
}

// The soft limit on descriptors a server inherits (1024 is common) goes up to the hard one
// at start, so max_connections players fit; what even the hard limit cannot carry is refused.
TEST(Settings, TheServerTakesTheDescriptorsItsConnectionsNeed) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max == RLIM_INFINITY || before.rlim_max < 2048) QA_SKIP() << "hard descriptor limit too low here";
    // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
    // again, so that one stays as it was.
    rlimit low{1024, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    {
        // The inner block destroys this server, and with it its descriptors, before the second one
        // is tried.
        Settings settings;
        settings.limits.maxConnections = 1500;
        Server server(settings);
        server.start("127.0.0.1:0");
        rlimit now{};
        getrlimit(RLIMIT_NOFILE, &now);
        // 1500 connections and 64 more make 1564, above the 1024 set before, so this holds only if
        // start() raised the limit.
        EXPECT_GE(now.rlim_cur, 1500u + 64u);
    }
    Settings tooMany;
    // As many connections as the hard limit has descriptors leaves none for anything else the
    // process has open.
    tooMany.limits.maxConnections = static_cast<std::size_t>(before.rlim_max);
    Server server(tooMany);
    try {
        server.start("127.0.0.1:0");
        ADD_FAILURE() << "started with more connections than descriptors";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("file descriptors"), std::string::npos) << e.what();
    }
    // The limit holds for the whole process, so later tests would otherwise run with the changed
    // one.
    setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
}  // namespace qa::roomd
