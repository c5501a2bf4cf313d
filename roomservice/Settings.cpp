/*
 * Fills Settings from TOML and the environment, then checks that the values fit together. Both
 * loaders go through readParsed, which walks the parsed table and hands each value to the reader
 * listed for its key; that reader checks type and range and stores the value over the base
 * settings, so a key the file leaves out keeps its base value. A wrong type, a value out of range
 * or an unknown key throws SettingsError with file and line. The loaders call neither
 * applyEnvironment nor checkSettings: the caller runs them afterwards, in that order.
 */
#include "roomservice/Settings.h"

#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "roomservice/directory/RedisLink.h"

namespace qa::roomd {
namespace {

using Reader = std::function<void(Settings&, const toml::node&, const std::string& where)>;

// One setting a file may hold. The views own nothing, so they must point at text that outlives the
// table, as the literals in keys() do.
struct Key {
    std::string_view section;  // empty for the top level
    std::string_view name;
    Reader read;
};

std::string where(const std::filesystem::path& file, const toml::source_region& source) {
    return fmt::format("{}:{}", file.string(), source.begin.line);
}

std::string readText(const toml::node& node, const std::string& at) {
    auto value = node.value<std::string>();
    // Nothing is converted to text: a bare 8080 or true is refused, not read as a string.
    if (!node.is_string() || !value) {
        throw SettingsError(at + ": expected a text in double quotes");
    }
    // Only a file can spell one (\u0000); a path or key used as a C string would stop there,
    // short of the value that was written.
    if (value->find('\0') != std::string::npos) {
        throw SettingsError(at + ": must not hold a NUL character (\\u0000)");
    }
    return *value;
}

// A list in the file replaces the one in the base settings instead of adding to it, so an empty
// list clears it.
Reader textList(std::vector<std::string> Settings::*field) {
    return [field](Settings& s, const toml::node& node, const std::string& at) {
        const toml::array* list = node.as_array();
        if (list == nullptr) {
            throw SettingsError(at + ": expected a list of texts in double quotes");
        }
        (s.*field).clear();
        // Each item is reported under the position of the whole list, so in a list spread over
        // several lines the error names the line where the list starts.
        for (const toml::node& item : *list) {
            (s.*field).push_back(readText(item, at));
        }
    };
}

Reader text(std::string Settings::*field) {
    return [field](Settings& s, const toml::node& node, const std::string& at) { s.*field = readText(node, at); };
}

// Makes a reader for whole numbers from min to max, both included. The setter runs only after the
// range check, so it may narrow the value as long as the bounds fit the field's type.
template <class Setter>
Reader integer(long long min, long long max, Setter set) {
    return [min, max, set](Settings& s, const toml::node& node, const std::string& at) {
        // A float is refused even when it is whole, such as 5.0. Past this test the value can be
        // dereferenced, as a TOML integer fits a long long.
        if (!node.is_integer()) {
            throw SettingsError(at + ": expected a whole number");
        }
        long long v = *node.value<long long>();
        if (v < min || v > max) {
            throw SettingsError(fmt::format("{}: {} is out of range {}..{}", at, v, min, max));
        }
        set(s, v);
    };
}

// The cast to Field is unchecked, so max must be a value the field's type can hold.
template <class Field>
Reader limit(Field Limits::*field, long long min, long long max) {
    return integer(min, max, [field](Settings& s, long long v) { s.limits.*field = static_cast<Field>(v); });
}

// Accepts 1 ms up to one hour; 0 is out of range, so it cannot be used to switch a timeout off.
Reader milliseconds(std::chrono::milliseconds Timeouts::*field) {
    return integer(1, 3'600'000,
                   [field](Settings& s, long long v) { s.timeouts.*field = std::chrono::milliseconds(v); });
}

Reader clusterText(std::string ClusterSettings::*field) {
    return
        [field](Settings& s, const toml::node& node, const std::string& at) { s.cluster.*field = readText(node, at); };
}

Reader clusterTime(std::chrono::milliseconds ClusterSettings::*field, long long min, long long max) {
    return integer(min, max, [field](Settings& s, long long v) { s.cluster.*field = std::chrono::milliseconds(v); });
}

// The one list of accepted keys, built on the first call. A new setting needs a row here, and a
// new section must be named in isSection as well.
const std::vector<Key>& keys() {
    static const std::vector<Key> all = {
        {"", "app_id", text(&Settings::appId)},
        {"", "app_key", text(&Settings::appKey)},
        {"", "listen", text(&Settings::listen)},
        {"", "tls_cert", text(&Settings::tlsCert)},
        {"", "tls_key", text(&Settings::tlsKey)},
        {"", "web_root", text(&Settings::webRoot)},
        {"", "allowed_origins", textList(&Settings::allowedOrigins)},
        {"", "metrics_from", text(&Settings::metricsFrom)},
        {"", "threads", integer(1, 256, [](Settings& s, long long v) { s.threads = static_cast<int>(v); })},
        {"limits", "max_connections", limit(&Limits::maxConnections, 1, 1'000'000)},
        {"limits", "max_rooms", limit(&Limits::maxRooms, 1, 1'000'000)},
        {"limits", "max_players", limit(&Limits::maxPlayers, 1, 1000)},
        {"limits", "max_ttl_seconds", limit(&Limits::maxTtlSeconds, 0, 86400)},
        {"limits", "max_frame_bytes", limit(&Limits::maxFrameBytes, 1024, 16 << 20)},
        {"limits", "max_key_bytes", limit(&Limits::maxKeyBytes, 1, 1024)},
        {"limits", "max_text_bytes", limit(&Limits::maxTextBytes, 1, 16 << 20)},
        {"limits", "max_keys", limit(&Limits::maxKeys, 1, 1024)},
        {"limits", "messages_per_second", limit(&Limits::messagesPerSecond, 1, 1'000'000)},
        {"limits", "directory_calls_per_address", limit(&Limits::directoryCallsPerAddress, 1, 1'000'000)},
        {"limits", "max_queued_bytes", limit(&Limits::maxQueuedBytes, 1024, 1LL << 30)},
        {"limits", "max_http_header_bytes", limit(&Limits::maxHttpHeaderBytes, 1024, 1 << 20)},
        {"limits", "max_http_headers", limit(&Limits::maxHttpHeaders, 8, 1000)},
        {"limits", "max_room_bytes", limit(&Limits::maxRoomBytes, 1024, 1LL << 30)},
        {"limits", "max_parked_per_user", limit(&Limits::maxParkedPerUser, 1, 1'000'000)},
        {"limits", "max_parked_per_address", limit(&Limits::maxParkedPerAddress, 1, 1'000'000)},
        {"limits", "max_watchers", limit(&Limits::maxWatchers, 0, 1000)},
        {"timeouts", "handshake_ms", milliseconds(&Timeouts::handshake)},
        {"timeouts", "idle_ms", milliseconds(&Timeouts::idle)},
        {"timeouts", "connect_ms", milliseconds(&Timeouts::connect)},
        {"timeouts", "stop_ms", milliseconds(&Timeouts::stop)},
        {"cluster", "address", clusterText(&ClusterSettings::address)},
        {"cluster", "public_address", clusterText(&ClusterSettings::publicAddress)},
        {"cluster", "user", clusterText(&ClusterSettings::user)},
        {"cluster", "password", clusterText(&ClusterSettings::password)},
        {"cluster", "tls_ca_file", clusterText(&ClusterSettings::tlsCaFile)},
        {"cluster", "tls_cert_file", clusterText(&ClusterSettings::tlsCertFile)},
        {"cluster", "tls_key_file", clusterText(&ClusterSettings::tlsKeyFile)},
        {"cluster", "lease_ms", clusterTime(&ClusterSettings::lease, 1000, 15000)},
        {"cluster", "deadline_ms", clusterTime(&ClusterSettings::deadline, 10, 5000)},
    };
    return all;
}

// Must name every section used in keys(). A section left out here would be looked up as a
// top-level key and refused as unknown.
bool isSection(std::string_view name) { return name == "limits" || name == "timeouts" || name == "cluster"; }

// The section is part of the match, so app_id written under [limits] is not found and gives null.
const Key* findKey(std::string_view section, std::string_view name) {
    for (const Key& key : keys()) {
        if (key.section == section && key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

void readTable(Settings& s, const toml::table& table, std::string_view section, const std::filesystem::path& file) {
    for (const auto& [name, node] : table) {
        std::string at = where(file, node.source());
        // Sections are recognised at the top level only, so the recursion goes one level deep: a
        // table [limits.timeouts] fails as the unknown key 'limits.timeouts'.
        if (section.empty() && isSection(name.str())) {
            if (!node.is_table()) {
                throw SettingsError(fmt::format("{}: [{}] must be a table", at, name.str()));
            }
            readTable(s, *node.as_table(), name.str(), file);
            continue;
        }
        const Key* key = findKey(section, name.str());
        if (key == nullptr) {
            std::string full = section.empty() ? std::string(name.str()) : fmt::format("{}.{}", section, name.str());
            throw SettingsError(fmt::format("{}: unknown key '{}'", at, full));
        }
        key->read(s, node, at);
    }
}

// Takes the parser as a callable so that it runs inside this try block, and both loaders report
// syntax errors in the same form.
template <class Parse>
Settings readParsed(Parse parse, const std::filesystem::path& file, Settings base) {
    toml::table table;
    try {
        table = parse();
    } catch (const toml::parse_error& e) {
        throw SettingsError(fmt::format("{}: {}", where(file, e.source()), e.description()));
    }
    // base is this function's own copy, so when a reader throws halfway, the partly filled
    // settings are discarded with it.
    readTable(base, table, "", file);
    return base;
}

}  // namespace

std::string defaultWebRoot() { return QA_WEB_ROOT; }

// A file that cannot be opened also ends as a SettingsError, since toml++ reports that as a
// parse_error.
Settings loadSettingsFile(const std::filesystem::path& file, Settings base) {
    return readParsed([&] { return toml::parse_file(file.string()); }, file, std::move(base));
}

// The file is not opened here; its name only serves the positions in error messages.
Settings parseSettingsText(std::string_view text, const std::filesystem::path& file, Settings base) {
    return readParsed([&] { return toml::parse(text, file.string()); }, file, std::move(base));
}

// XDG_CONFIG_HOME wins over HOME, and a variable that is set but empty counts as unset. The path
// is returned without a look at whether a file exists there.
std::optional<std::filesystem::path> defaultSettingsPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "qagame" / "roomd.toml";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".config" / "qagame" / "roomd.toml";
    }
    return std::nullopt;
}

// Run it after the file is loaded, or the file's values would overwrite these. An empty variable
// leaves the setting as it is and cannot clear it.
void applyEnvironment(Settings& settings) {
    if (const char* key = std::getenv(kAppKeyVariable); key != nullptr && *key != '\0') {
        settings.appKey = key;
    }
    if (const char* password = std::getenv(kRedisPasswordVariable); password != nullptr && *password != '\0') {
        settings.cluster.password = password;
    }
}

// An upper estimate of what a room's snapshot holds besides the bytes max_room_bytes counts, with
// every key and user id fully escaped. For 10 keys of 20 bytes, 4 players and 1 watcher: 2048 + 10
// * (6 * 20 + 3) + 5 * (6 * 64 + 128) = 5838.
std::size_t snapshotOverheadBytes(const Limits& limits) {
    constexpr std::size_t kFixed = 2048;        // the reply's envelope, name and flags
    constexpr std::size_t kEscaped = 6;         // a control character written as \u00XX
    constexpr std::size_t kPlayerFields = 128;  // actor, active, the keys and braces
    constexpr std::size_t kUserIdBytes = 64;
    return kFixed + limits.maxKeys * (kEscaped * limits.maxKeyBytes + 3) +
           static_cast<std::size_t>(limits.maxPlayers + limits.maxWatchers) * (kEscaped * kUserIdBytes + kPlayerFields);
}

// Checks what no single reader can see, because it depends on several values or on the final one.
// It stops at the first broken rule and changes nothing.
void checkSettings(const Settings& settings) {
    if (settings.appId.empty()) {
        throw SettingsError("app_id must not be empty");
    }
    if (settings.appKey.empty()) {
        throw SettingsError("app_key must not be empty");
    }
    // The two differ only when exactly one is given.
    if (settings.tlsCert.empty() != settings.tlsKey.empty()) {
        throw SettingsError("tls_cert and tls_key go together: give both or neither");
    }
    if (!settings.cluster.address.empty()) {
        try {
            // Called only for its exception; the parsed address is not kept. An empty address
            // skips the check.
            parseRedisAddress(settings.cluster.address);
        } catch (const std::invalid_argument& e) {
            throw SettingsError(e.what());
        }
    }
    if (settings.cluster.tlsCertFile.empty() != settings.cluster.tlsKeyFile.empty()) {
        throw SettingsError("cluster tls_cert_file and tls_key_file go together: give both or neither");
    }
    // A text arrives inside a frame, so a higher text limit could never be reached.
    if (settings.limits.maxTextBytes > settings.limits.maxFrameBytes) {
        throw SettingsError("max_text_bytes must not exceed max_frame_bytes");
    }
    const Limits& limits = settings.limits;
    constexpr std::size_t kPushBytes = 1024;  // what an event push adds to the frame it came in
    // Session drops a connection when a message would take its unsent bytes over max_queued_bytes,
    // even if the queue was empty before. With max_frame_bytes at 65536, the queue limit must be
    // at least 66560.
    if (limits.maxFrameBytes + kPushBytes > limits.maxQueuedBytes) {
        throw SettingsError(
            fmt::format("max_frame_bytes ({}) and {} bytes more must fit max_queued_bytes ({}): "
                        "every push must fit a send queue",
                        limits.maxFrameBytes, kPushBytes, limits.maxQueuedBytes));
    }
    // The same rule for the snapshot, which must fit an empty queue whole. With max_room_bytes at
    // 1000000 and the 5838 bytes worked out above, max_queued_bytes must be at least 1005838.
    if (limits.maxRoomBytes + snapshotOverheadBytes(limits) > limits.maxQueuedBytes) {
        throw SettingsError(
            fmt::format("max_room_bytes ({}) and what a room's snapshot adds to it ({} bytes, from "
                        "max_keys, max_key_bytes, max_players and max_watchers) must fit max_queued_bytes ({})",
                        limits.maxRoomBytes, snapshotOverheadBytes(limits), limits.maxQueuedBytes));
    }
}

}  // namespace qa::roomd
