/*
 * Loads settings through loadSettings() with a made-up command line, environment and home folder,
 * and checks either the resulting Settings or the ExitRequest that ends the run. Defaults come
 * first, the file overrides them, and flags and the environment override the file. A test writes
 * its files below home_ and fills env_, then calls loaded() when it expects success or refused()
 * when it expects the run to end. Messages are compared by the part that matters, and the
 * application key must not turn up in them.
 */
#include "platform/settings/Fields.h"
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace qa {
namespace {

namespace fs = std::filesystem;

// Has the 40 letters or digits a key needs but differs from the default key, so a test can tell
// which source won and can search a message for it.
const std::string otherKey = "Zz9yXx8wVv7uTt6sRr5qPp4oNn3mLl2kJj1iHh0g";

// A fake home folder and environment per test; nothing reads the real ones.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        home_ = fs::temp_directory_path() / ("qa-settings-" + std::to_string(getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier, interrupted run with the same process id may have left.
        fs::remove_all(home_);
        fs::create_directories(home_);
        // HOME is the only variable set at the start, so the XDG folders count as unset until a
        // test adds them.
        env_["HOME"] = home_.string();
    }
    void TearDown() override { fs::remove_all(home_); }

    // Writes a file below the fake home, creating its folders, and returns the full path. The
    // unnamed stream closes at the end of its statement, so the content is in the file before the
    // path is handed out.
    fs::path write(const fs::path& relative, const std::string& content) {
        auto path = home_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
        return path;
    }
    // The place that is searched when neither --config nor XDG_CONFIG_HOME is given.
    fs::path writeStandardFile(const std::string& content) { return write(".config/qagame/qagame.toml", content); }

    std::variant<Settings, ExitRequest> load(std::vector<std::string> args = {}) {
        // The first entry stands for the program name, as in main(). The pointers lead into the
        // strings of args, which live until this function returns.
        std::vector<const char*> argv{"qagame"};
        for (const auto& a : args) argv.push_back(a.c_str());
        auto env = [this](const std::string& name) -> std::optional<std::string> {
            auto it = env_.find(name);
            // An unset variable gives nullopt, which is different from a variable set to an empty
            // text.
            if (it == env_.end()) return std::nullopt;
            return it->second;
        };
        return loadSettings(static_cast<int>(argv.size()), argv.data(), env);
    }
    // Expects the load to succeed. Otherwise it records a failure with the exit message and
    // returns default settings, so the test goes on to its other checks instead of ending in an
    // exception from std::get.
    Settings loaded(std::vector<std::string> args = {}) {
        auto result = load(std::move(args));
        if (auto exit = std::get_if<ExitRequest>(&result)) {
            ADD_FAILURE() << "exit " << exit->code << ": " << exit->message;
            return {};
        }
        return std::get<Settings>(result);
    }
    // The counterpart of loaded(): expects the run to end and records a failure with the loaded
    // values if it does not. It is not only for errors, as --help also ends the run.
    ExitRequest refused(std::vector<std::string> args = {}) {
        auto result = load(std::move(args));
        if (!std::holds_alternative<ExitRequest>(result)) {
            ADD_FAILURE() << "loaded: " << std::get<Settings>(result).describe();
            return {};
        }
        return std::get<ExitRequest>(result);
    }

    fs::path home_;
    std::map<std::string, std::string> env_;
};

TEST_F(SettingsTest, WithoutFileOrFlagsEverythingHasItsDefault) {
    Settings s = loaded();
    EXPECT_EQ(s.appId, "qagame2026party001");
    EXPECT_EQ(s.appKey, "Qa7rT2mXc9LpW4nZ8bVy3KdH6sJf1GqE5uNw0RoA");
    EXPECT_EQ(s.server, "ws://127.0.0.1:7350");
    EXPECT_EQ(s.privacyUrl, "") << "the note shipped with the game";
    EXPECT_EQ(s.dataDir, home_ / ".local/share/qagame");
    EXPECT_FALSE(s.configFile);
    EXPECT_FALSE(s.caFile);
    EXPECT_FALSE(s.headless);
    EXPECT_EQ(s.clock, ClockMode::wall);
    EXPECT_EQ(s.control, ControlMode::none);
    EXPECT_FALSE(s.seed);
    EXPECT_EQ(s.logLevel, "info");
    EXPECT_EQ(s.account.login, LoginOutcome::success);
    EXPECT_EQ(s.compliance.resultCode, 500);
    EXPECT_FALSE(s.compliance.error);
}

TEST_F(SettingsTest, FollowsTheXdgFoldersAndIgnoresRelativeOnes) {
    // This file lies outside ~/.config, so finding it shows that XDG_CONFIG_HOME was followed.
    auto config = write("cfg/qagame/qagame.toml", "log_level = \"error\"\n");
    env_["XDG_CONFIG_HOME"] = (home_ / "cfg").string();
    env_["XDG_DATA_HOME"] = (home_ / "data").string();
    Settings s = loaded();
    EXPECT_EQ(s.configFile, config);
    EXPECT_EQ(s.logLevel, "error");
    EXPECT_EQ(s.dataDir, home_ / "data/qagame");

    env_["XDG_CONFIG_HOME"] = "relative/cfg";
    // An empty variable is treated like an unset one, and the data folder falls back to the one
    // below HOME.
    env_["XDG_DATA_HOME"] = "";
    s = loaded();
    EXPECT_FALSE(s.configFile) << "a relative XDG folder falls back to ~/.config, which has no file";
    EXPECT_EQ(s.dataDir, home_ / ".local/share/qagame");

    // With neither HOME nor an XDG folder there is no place for the data, so loading is refused.
    // Giving --data-dir is enough to make it work again, since a missing settings file is no
    // error.
    env_.clear();
    EXPECT_NE(refused().message.find("use --data-dir"), std::string::npos);
    EXPECT_EQ(loaded({"--data-dir", (home_ / "p1").string()}).dataDir, home_ / "p1");
}

TEST_F(SettingsTest, ReadsEveryValueOfTheFile) {
    // The file has to exist because ca_file must be readable. Its content is only a header line,
    // which loading accepts.
    auto ca = write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
    // The raw text is interrupted twice to insert the key and the path. In TOML the top-level keys
    // must come before the first table, or they would belong to that table.
    writeStandardFile(R"(
app_id = "abcdefghij01234567"
app_key = ")" + otherKey +
                      R"("
server = "wss://rooms.example.org:443/game"
privacy_url = "http://127.0.0.1/privacy"
ca_file = ")" + ca.string() +
                      R"("
data_dir = "/srv/qagame/profile-2"
log_level = "debug"
headless = true
[window]
width = 1920
height = 1080
[account]
object_id = "obj-42"
nickname = "小明"
avatar = "https://example.org/a.png"
login = "cancel"
[compliance]
error = "kit offline"
)");
    // The values differ from the defaults checked in the first test, so a key that was read but
    // not applied would show.
    Settings s = loaded();
    EXPECT_EQ(s.appId, "abcdefghij01234567");
    EXPECT_EQ(s.appKey, otherKey);
    EXPECT_EQ(s.server, "wss://rooms.example.org:443/game");
    EXPECT_EQ(s.privacyUrl, "http://127.0.0.1/privacy");
    EXPECT_EQ(s.caFile, ca);
    EXPECT_EQ(s.dataDir, "/srv/qagame/profile-2");
    EXPECT_EQ(s.logLevel, "debug");
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.windowWidth, 1920);
    EXPECT_EQ(s.windowHeight, 1080);
    EXPECT_EQ(s.account.objectId, "obj-42");
    EXPECT_EQ(s.account.nickname, "小明");
    EXPECT_EQ(s.account.avatar, "https://example.org/a.png");
    EXPECT_EQ(s.account.login, LoginOutcome::cancel);
    // Only the error is given in the file, because a result next to it would be refused.
    EXPECT_EQ(s.compliance.error, "kit offline");
}

TEST_F(SettingsTest, FlagsAndTheEnvironmentWinOverTheFile) {
    // The file sets a server, an error and a login that flags replace below, and a log level that
    // no flag touches.
    writeStandardFile(
        "server = \"ws://127.0.0.1:1\"\nlog_level = \"warn\"\n[compliance]\nerror = \"down\"\n"
        "[account]\nlogin = \"fail\"\n");
    // The key comes in through the environment because the command line refuses it.
    env_["QAGAME_APP_KEY"] = otherKey;
    auto other = write("other.toml", "app_id = \"otherapp0123456789\"\n");
    Settings s = loaded({"--server",
                         "wss://rooms.example.org",
                         "--compliance-result",
                         "403",
                         "--headless",
                         "--clock",
                         "manual",
                         "--control",
                         "stdio",
                         "--seed",
                         "12345",
                         "--screenshot",
                         "shot.png",
                         "--list-questions",
                         "PartyQuestion",
                         "--account-login",
                         "success",
                         "--width",
                         "800",
                         "--screen",
                         "客厅"});
    EXPECT_EQ(s.server, "wss://rooms.example.org");
    EXPECT_EQ(s.logLevel, "warn") << "a value without a flag keeps the file's";
    // A result and an error exclude each other within one source, but here they come from two: the
    // flag's result wins and clears the error of the file.
    EXPECT_EQ(s.compliance.resultCode, 403);
    EXPECT_FALSE(s.compliance.error) << "a result flag replaces the file's error";
    EXPECT_EQ(s.appKey, otherKey);
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.clock, ClockMode::manual);
    EXPECT_EQ(s.control, ControlMode::stdio);
    EXPECT_EQ(s.seed, 12345u);
    EXPECT_EQ(s.screenshot, "shot.png");
    EXPECT_EQ(s.listQuestions, "PartyQuestion");
    EXPECT_EQ(s.screenRoom, "客厅");
    EXPECT_EQ(s.account.login, LoginOutcome::success);
    EXPECT_EQ(s.windowWidth, 800);
    // One flag sets both sizes, with the width before the x and the height after it.
    Settings upright = loaded({"--window", "720x1280"});
    EXPECT_EQ(upright.windowWidth, 720);
    EXPECT_EQ(upright.windowHeight, 1280);

    // The standard file is still there and names a server on port 1, so the default server below
    // proves that it was not read as well.
    Settings named = loaded({"--config", other.string()});
    EXPECT_EQ(named.configFile, other);
    EXPECT_EQ(named.appId, "otherapp0123456789");
    EXPECT_EQ(named.server, "ws://127.0.0.1:7350") << "--config replaces the standard file";
}

// Counts repetitions and not bytes, which matters for the character used below: it takes three
// bytes in UTF-8.
std::string times(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

TEST_F(SettingsTest, EachBadFileValueIsNamedWithItsPosition) {
    struct Case {
        int line;
        std::string content;
        std::string expected;
    };
    const Case cases[] = {
        {__LINE__, "app_id = \"abc\n", ":1:14: not valid TOML"},
        {__LINE__, "[window\nwidth = 1\n", ":1:8: not valid TOML"},
        {__LINE__, "\n\nserver = 7350\n", ":3:10: server: must be a text"},
        {__LINE__, "headless = \"yes\"\n", ":1:12: headless: must be true or false"},
        {__LINE__, "[window]\nwidth = 1e3\n", ":2:9: window.width: must be an integer"},
        {__LINE__, "[window]\nwidht = 3\n", ":2:1: unknown key \"window.widht\""},
        {__LINE__, "[colours]\nback = 1\n", ":1:2: unknown key \"colours\""},
        {__LINE__, "seed = 3\n", ":1:1: unknown key \"seed\""},
        {__LINE__, "app_id = \"Qagame2026party001\"\n", ":1:10: app_id: must be 18 lower-case letters or digits"},
        {__LINE__, "app_id = \"qagame2026party0012\"\n", ":1:10: app_id: must be 18"},
        {__LINE__, "app_key = \"short\"\n", ":1:11: app_key: must be 40 letters or digits"},
        {__LINE__, "server = \"http://127.0.0.1:7350\"\n", ":1:10: server: only ws:// and wss:// addresses"},
        {__LINE__, "privacy_url = \"javascript:alert(1)\"\n", ":1:15: privacy_url: only http:// and https://"},
        {__LINE__, "ca_file = \"/no/such/ca.pem\"\n", ":1:11: ca_file: is not a readable file"},
        {__LINE__, "log_level = \"loud\"\n", ":1:13: log_level: must be one of trace, debug, info"},
        {__LINE__, "[window]\nheight = 10\n", ":2:10: window.height: must be from 240 to 4320 (got 10)"},
        {__LINE__, "[account]\nlogin = \"maybe\"\n", ":2:9: account.login: must be one of success, fail, cancel"},
        {__LINE__, "[account]\navatar = \"file:///etc/passwd\"\n", ":2:10: account.avatar: only http:// and https://"},
        {__LINE__, "[compliance]\nresult = 3000000000\n", ":2:10: compliance.result: must be from"},
        {__LINE__, "[compliance]\nresult = 1\nerror = \"x\"\n", ":3:9: compliance.error: cannot be set together"},
        {__LINE__, "ca_file = \"/etc/hostname\\u0000.pem\"\n", ":1:11: ca_file: must not hold a NUL character"},
        {__LINE__, "data_dir = \"/tmp\\u0000/home\"\n", ":1:12: data_dir: must not hold a NUL character"},
        // A long value is shown cut after its 80th character, never inside one.
        {__LINE__, "log_level = \"" + times("响", 81) + "\"\n",
         ":1:13: log_level: must be one of trace, debug, info, warn, error, critical, off (got \"" + times("响", 80) +
             "...\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.content);
        // Every row overwrites the same file, so only its own mistake is present.
        auto file = writeStandardFile(c.content);
        ExitRequest exit = refused();
        // Code 2 stands for refused settings; --help ends with 0.
        EXPECT_EQ(exit.code, 2);
        // The path is joined directly to the expected text, so the message must read file, line,
        // column without a gap.
        EXPECT_NE(exit.message.find(file.string() + c.expected), std::string::npos) << exit.message;
        // Only the app_key row holds this text as its value; the check runs for all rows because
        // it costs nothing.
        EXPECT_EQ(exit.message.find("short"), std::string::npos) << "a bad key is never shown";
    }
}

TEST_F(SettingsTest, AllProblemsOfAFileAreReportedTogether) {
    // One mistake per line: the first must not stop the reading before the second is found.
    auto file = writeStandardFile("app_id = \"X\"\nserver = \"ftp://x\"\n");
    std::string message = refused().message;
    EXPECT_NE(message.find(file.string() + ":1:10: app_id"), std::string::npos) << message;
    EXPECT_NE(message.find(file.string() + ":2:10: server"), std::string::npos) << message;
}

TEST_F(SettingsTest, BadFlagsAndEnvironmentAreRefused) {
    struct Case {
        int line;
        std::vector<std::string> args;
        std::string expected;
    };
    // The key flag is tried both as two arguments and with an equals sign, since either form would
    // put the key on the command line. The window rows separate a wrong form, such as a third
    // number, from a right form with a width below 320.
    const Case cases[] = {
        {__LINE__, {"--server", "ftp://x"}, "--server: only ws:// and wss://"},
        {__LINE__, {"--app-id", "short"}, "--app-id: must be 18"},
        {__LINE__, {"--app-key", otherKey}, "--app-key: the application key is never taken from the command line"},
        {__LINE__, {"--app-key=" + otherKey}, "--app-key: the application key is never"},
        {__LINE__, {"--clock", "fast"}, "--clock: must be one of wall, manual"},
        {__LINE__, {"--control", "tcp"}, "--control: must be one of stdio"},
        {__LINE__, {"--width", "wide"}, "--width"},
        {__LINE__, {"--window", "720 by 1280"}, "--window: must be WIDTHxHEIGHT"},
        {__LINE__, {"--window", "720x1280x2"}, "--window: must be WIDTHxHEIGHT"},
        {__LINE__, {"--window", "100x1280"}, "--window: width must be from 320"},
        {__LINE__, {"--seed", "-1"}, "--seed: must be from 0"},
        {__LINE__, {"--invite-address", "my-laptop"}, "--invite-address: must be an IP address"},
        {__LINE__, {"--compliance-result", "1", "--compliance-error", "x"}, "excludes"},
        {__LINE__, {"--config", "/no/such/qagame.toml"}, "cannot read the settings file /no/such/qagame.toml"},
        {__LINE__, {"stray"}, "stray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.expected);
        ExitRequest exit = refused(c.args);
        EXPECT_EQ(exit.code, 2) << exit.message;
        EXPECT_NE(exit.message.find(c.expected), std::string::npos) << exit.message;
        // Matters for the two rows that pass the key as an argument: the refusal must not repeat
        // it.
        EXPECT_EQ(exit.message.find(otherKey), std::string::npos);
    }
    // Set only after the loop, as it would otherwise add its own problem to every row. The message
    // names the variable and the field but leaves out the value.
    env_["QAGAME_APP_KEY"] = "tooshort";
    std::string message = refused().message;
    EXPECT_NE(message.find("environment QAGAME_APP_KEY: app_key: must be 40"), std::string::npos) << message;
    EXPECT_EQ(message.find("tooshort"), std::string::npos);
}

TEST_F(SettingsTest, HelpListsTheFlagsAndEndsTheRunCleanly) {
    // Help arrives as an ExitRequest like a refusal does, but with code 0 and the help text as its
    // message.
    ExitRequest help = refused({"--help"});
    EXPECT_EQ(help.code, 0);
    // Besides flags the list holds the variable for the key, the path of the sample file and a
    // list of accepted names, all of which the help must mention.
    for (const char* flag : {"--config", "--server", "--data-dir", "--headless", "--clock", "--seed", "--screenshot",
                             "--list-questions", "--screen", "--log-level", "--account-login", "QAGAME_APP_KEY",
                             "docs/qagame.toml", "personal, couple, marriage, party"})
        EXPECT_NE(help.message.find(flag), std::string::npos) << flag;
    // These are the first eight characters of the default key, which the help must not show as a
    // default.
    EXPECT_EQ(help.message.find("Qa7rT2mX"), std::string::npos);
}

// The sample in docs/ is read the way a player would use it: every line "# key = value" taken
// in. It must name every key of the file exactly once, and, uncommented, change nothing, so a
// new key or a changed default cannot leave it stale. A few keys have no fixed default (a
// path of this machine, the hidden key, an error that excludes the result code); the sample
// shows an example for them, which is only checked to be there.
TEST_F(SettingsTest, TheDocumentedSampleNamesEveryKeyWithItsDefault) {
    // QA_DOCS_DIR has to be a string literal, because it is joined with the file name at compile
    // time.
    std::ifstream sample(QA_DOCS_DIR "/qagame.toml");
    ASSERT_TRUE(sample) << QA_DOCS_DIR "/qagame.toml";
    const std::set<std::string> withoutFixedDefault{"app_key", "ca_file", "data_dir", "compliance.error"};
    std::string section, uncommented, line;
    // A multiset, so that a key written twice in the sample makes the comparison fail.
    std::multiset<std::string> documented;
    while (std::getline(sample, line)) {
        if (line.starts_with("# [") && line.ends_with("]")) {
            // Cuts off "# [" in front and "]" at the end: "# [window]" has 10 characters, so 6 are
            // taken from position 3, giving "window".
            section = line.substr(3, line.size() - 4);
            uncommented += "[" + section + "]\n";
            continue;
        }
        auto equals = line.find(" = ");
        // Tells a setting from an explanation: the first space after "# " must be the one before
        // the equals sign. "# width = 1" passes with both at position 7, while a sentence that
        // contains an equals sign has an earlier space and is skipped.
        if (!line.starts_with("# ") || equals == std::string::npos || line.find(' ', 2) != equals) continue;
        // Joins table and key with a dot, as in "window.width", the form in which fields() names
        // its keys.
        auto key = (section.empty() ? "" : section + ".") + line.substr(2, equals - 2);
        documented.insert(key);
        // Keys that only show an example are counted above but not taken over, as their values
        // would differ from the defaults.
        if (!withoutFixedDefault.count(key)) uncommented += line.substr(2) + "\n";
    }
    std::multiset<std::string> fileKeys;
    // Fields without a file key can be set by flag only, such as the seed, and do not belong in
    // the sample.
    for (const auto& field : settings::fields())
        if (field.fileKey) fileKeys.insert(field.fileKey);
    EXPECT_EQ(documented, fileKeys);

    writeStandardFile(uncommented);
    // The second variable is a plain Settings object that was never loaded, used to compare single
    // members below.
    Settings fromSample = loaded(), defaults;
    // Removes the part from " config=" up to " headless=", because the two loads read different
    // files. It relies on describe() writing these two in this order; if " headless=" were absent,
    // substr would throw.
    auto withoutConfig = [](const std::string& described) {
        return described.substr(0, described.find(" config=")) + described.substr(described.find(" headless="));
    };
    // The other side loads an empty file, so both go through the same steps and differ only in
    // what the sample sets.
    EXPECT_EQ(withoutConfig(fromSample.describe()),
              withoutConfig(loaded({"--config", write("empty.toml", "").string()}).describe()));
    // describe() never shows the key, so it is compared directly, as are the members after it.
    EXPECT_EQ(fromSample.appKey, defaults.appKey);
    EXPECT_EQ(fromSample.account.avatar, defaults.account.avatar);
    EXPECT_EQ(fromSample.account.nickname, defaults.account.nickname);
    EXPECT_EQ(fromSample.windowWidth, defaults.windowWidth);
    EXPECT_EQ(fromSample.windowHeight, defaults.windowHeight);
}

TEST_F(SettingsTest, DescribeNamesTheValuesButNeverTheKey) {
    // The first round uses the default key, the second one from the environment, so neither may
    // appear in the description.
    for (bool custom : {false, true}) {
        if (custom) env_["QAGAME_APP_KEY"] = otherKey;
        Settings s = loaded({"--server", "wss://rooms.example.org"});
        std::string line = s.describe();
        EXPECT_NE(line.find("server=wss://rooms.example.org"), std::string::npos) << line;
        EXPECT_NE(line.find("app_id=qagame2026party001"), std::string::npos) << line;
        // Slides a window of six characters over the key, so that a shortened or partly masked key
        // is found too: 40 characters give 35 pieces. Adding 6 on the left avoids subtracting from
        // an unsigned size, which would wrap around for a shorter key.
        for (std::size_t i = 0; i + 6 <= s.appKey.size(); ++i)
            ASSERT_EQ(line.find(s.appKey.substr(i, 6)), std::string::npos) << "part of the key in: " << line;
    }
}

}  // namespace
}  // namespace qa
