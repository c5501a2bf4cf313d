#pragma once
// What one run of the game is configured with: the deployment's four values, where the profile
// lives, how the device runs (window or headless, clock, automation) and the values the
// platform stand-ins answer with.
//
// Sources, later ones winning: built-in defaults, the TOML file ($XDG_CONFIG_HOME/qagame/
// qagame.toml, or the one named by --config), the environment (QAGAME_APP_KEY only), then the
// command-line flags. The application key is never a flag, since the command line is visible to
// every user of the machine, and never appears in `describe()` or in an error message.
//
// Loading is all or nothing: either every source is valid and a complete Settings comes back, or
// an ExitRequest says why not (each problem on a line of its own, with file, line and column for
// file values), and the game does not start. The environment is passed in, so tests never read
// the real home folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace qa {

enum class LoginOutcome { success, fail, cancel };
enum class ClockMode { wall, manual };
enum class ControlMode { none, stdio };

// What the account stand-in answers a sign-in with.
struct AccountStandIn {
    std::string objectId = "local-player";
    std::string nickname = "玩家";
    std::string avatar;  // picture address; empty means the account has no picture
    LoginOutcome login = LoginOutcome::success;
};

// What the compliance stand-in reports: the result code, or this error text when one is set.
struct ComplianceStandIn {
    std::int32_t resultCode = 500;
    std::optional<std::string> error;
};

struct Settings {
    std::string appId = "qagame2026party001";
    std::string appKey = "Qa7rT2mXc9LpW4nZ8bVy3KdH6sJf1GqE5uNw0RoA";
    std::string server = "ws://127.0.0.1:7350";
    std::string privacyUrl;                       // empty: the privacy note shipped with the game (assets/privacy.html)
    std::optional<std::filesystem::path> caFile;  // trust anchors for secure connections
    std::filesystem::path dataDir;                // the folder of this profile
    std::optional<std::filesystem::path> configFile;  // the file that was read, if any
    // The browser client the embedded room server serves; empty: where this build installs it.
    std::string webRoot;
    // The embedded room server can also listen on the machine's network address, so that
    // players on the same network join from their phones: from the start with `inviteLan`,
    // else once the host agrees in the invite panel. `inviteAddress` is that address (an IP
    // literal); empty: the machine's own, found when needed.
    bool inviteLan = false;
    std::string inviteAddress;

    bool headless = false;
    ControlMode control = ControlMode::none;
    ClockMode clock = ClockMode::wall;
    std::optional<std::uint64_t> seed;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::string> listQuestions;  // a bank to print, instead of playing
    // The room to show as a shared screen (a television everyone sees), instead of playing.
    std::optional<std::string> screenRoom;
    std::string logLevel = "info";
    int windowWidth = 1280;
    int windowHeight = 720;

    AccountStandIn account;
    ComplianceStandIn compliance;

    // One line for the log, with the application key masked.
    std::string describe() const;
};

// The run ends before it starts: `--help` (code 0, usage in `message`) or bad settings (code 2).
struct ExitRequest {
    int code = 0;
    std::string message;
};

// Looks up an environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvironmentLookup processEnvironment();

std::variant<Settings, ExitRequest> loadSettings(int argc, const char* const* argv, const EnvironmentLookup& env);

}  // namespace qa
