#pragma once
// Everything an operator can set. Values come, later ones winning, from the defaults below,
// the settings file, the environment (the application key only) and the command line. The
// application key is a secret: nothing here or elsewhere in the server writes it to a log.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qa::roomd {

// The pair the game's client is built with unless its own settings say otherwise.
inline constexpr const char* kDefaultAppId = "qagame2026party001";
inline constexpr const char* kDefaultAppKey = "Qa7rT2mXc9LpW4nZ8bVy3KdH6sJf1GqE5uNw0RoA";
inline constexpr const char* kAppKeyVariable = "QAGAME_APP_KEY";

// Where this build installs the browser client.
std::string defaultWebRoot();

struct Limits {
    std::size_t maxConnections = 10000;
    std::size_t maxRooms = 10000;
    int maxPlayers = 32;
    int maxTtlSeconds = 3600;
    std::size_t maxFrameBytes = 65536;
    std::size_t maxKeyBytes = 64;
    std::size_t maxTextBytes = 4096;
    std::size_t maxKeys = 64;
    int messagesPerSecond = 50;
    std::size_t maxQueuedBytes = 1 << 20;
    // An HTTP request's line and headers together, and how many headers it may have.
    std::size_t maxHttpHeaderBytes = 8192;
    std::size_t maxHttpHeaders = 64;
    // A room's properties and its players' properties together, as JSON text: so that the
    // snapshot of any room fits a send queue (checkSettings holds the two together).
    std::size_t maxRoomBytes = 256 << 10;
    // Empty rooms living on their TTL and inactive places, charged to the room's creator
    // and to the address a user last connected from: past either bound the oldest goes.
    std::size_t maxParkedPerUser = 4;
    std::size_t maxParkedPerAddress = 64;
    // Watchers (shared screens) one room may have besides its players.
    int maxWatchers = 4;
    // Requests that wait on a cluster's directory, from one address in one second; past it
    // they are refused (4007) without asking Redis.
    int directoryCallsPerAddress = 20;
};

struct Timeouts {
    std::chrono::milliseconds handshake{10000};
    std::chrono::milliseconds idle{20000};
    // From the end of the WebSocket handshake to a successful connect: a connection that
    // never says who it is must not hold one of max_connections for long.
    std::chrono::milliseconds connect{10000};
    // How long a stop waits for the clients to answer its close; those that have not by then
    // are dropped. A stop ends as soon as the last one has answered.
    std::chrono::milliseconds stop{3000};
};

// Membership of a cluster of nodes that share a directory in Redis; none when `address` is
// empty. The password is a secret like the application key.
struct ClusterSettings {
    std::string address;        // redis://HOST:PORT, or rediss://HOST:PORT for TLS
    std::string publicAddress;  // how clients reach this node; default ws(s)://listen
    std::string user;
    std::string password;
    std::string tlsCaFile;
    std::string tlsCertFile;
    std::string tlsKeyFile;
    // A node that dies frees its rooms, names and user ids at most this long after its last
    // renewal; the lease is renewed five times per lease.
    std::chrono::milliseconds lease{10000};
    // The longest one directory call may take before it fails.
    std::chrono::milliseconds deadline{250};
};

inline constexpr const char* kRedisPasswordVariable = "QAGAME_REDIS_PASSWORD";

struct Settings {
    std::string appId = kDefaultAppId;
    std::string appKey = kDefaultAppKey;
    std::string listen = "127.0.0.1:7350";
    std::string tlsCert;
    std::string tlsKey;
    // The folder the browser client is served from; without index.html there, "/" says the
    // server has no web client.
    std::string webRoot = defaultWebRoot();
    // Pages of other origins whose WebSocket may come in, "https://game.example" (besides the
    // server's own: docs/protocol.md, "Who may connect").
    std::vector<std::string> allowedOrigins;
    // An address besides the loopback ones that may read /metrics (a scraper), "10.0.0.5".
    std::string metricsFrom;
    // Threads that carry the connections' traffic. The room state always has one thread of
    // its own; with 1 the connections share that thread.
    int threads = 1;
    Limits limits;
    Timeouts timeouts;
    ClusterSettings cluster;
    // How often the server looks for expired places and rooms on its own.
    std::chrono::milliseconds sweepInterval{1000};
};

// A settings file that cannot be used; what() is "FILE:LINE: what is wrong".
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads `file` over `base`; throws SettingsError for a syntax error, an unknown key, a value
// of the wrong kind or out of range.
Settings loadSettingsFile(const std::filesystem::path& file, Settings base = {});
// The same for the text of a file; `file` only names it in the errors.
Settings parseSettingsText(std::string_view text, const std::filesystem::path& file, Settings base = {});

// $XDG_CONFIG_HOME/qagame/roomd.toml, else ~/.config/qagame/roomd.toml; none without either.
std::optional<std::filesystem::path> defaultSettingsPath();

// Takes the application key and the cluster's password from the environment when set there.
void applyEnvironment(Settings& settings);

// The most a room's snapshot reply takes besides the room's and players' properties: its
// name, flags, lobby keys and the players' ids, every text escaped at worst.
std::size_t snapshotOverheadBytes(const Limits& limits);

// Refuses settings the server cannot run with (empty id or key, half a TLS pair, a room
// whose snapshot would not fit a send queue).
void checkSettings(const Settings& settings);

}  // namespace qa::roomd
