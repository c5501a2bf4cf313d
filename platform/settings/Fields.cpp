/*
 * Holds the table that ties a file key, a flag or both to one function that checks a value and
 * stores it. The file reader finds a row by its dotted key, the command line walks the rows that
 * have a flag, and both call the row's apply with a RawValue. An apply stores after its checks
 * have passed, so a refused value leaves Settings as it was and comes back as the problem text.
 * The RawValue must hold the type named by the row's kind, since the functions unpack it without
 * asking.
 */
#include "platform/settings/Fields.h"

#include "platform/core/Utf8.h"
#include "platform/system/Address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace qa::settings {
namespace {

using Problem = std::optional<std::string>;

// std::get throws std::bad_variant_access when the variant holds another type, so callers build
// the value from the field's kind. The reference points into `v` and is valid as long as `v` is.
const std::string& text(const RawValue& v) { return std::get<std::string>(v); }
std::int64_t integer(const RawValue& v) { return std::get<std::int64_t>(v); }

// A value shown back in an error: quoted, cut short, control characters made visible.
std::string shown(std::string_view value) {
    // Cut by characters, so a long Chinese value is not shown with half a character.
    auto head = utf8::truncate(value, 80);
    std::string out = "\"";
    // The cast matters where char is signed: the bytes of a Chinese character would be negative,
    // count as below 0x20 and turn into question marks. A tab (0x09) or a line break does become
    // "?", which keeps the message on one line.
    for (char c : head) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return out + (head.size() < value.size() ? "...\"" : "\"");
}

// Puts the refused value behind the problem, as in: is not a folder (got "/etc/hosts"). Not for
// the application key, which must stay out of messages.
Problem withValue(std::string problem, std::string_view value) { return problem + " (got " + shown(value) + ")"; }

// True for an empty text, so a caller that needs characters has to check the length as well.
bool allOf(std::string_view s, bool (*allowed)(char)) { return std::all_of(s.begin(), s.end(), allowed); }
bool lowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool letterOrDigit(char c) { return lowerOrDigit(c) || (c >= 'A' && c <= 'Z'); }

template <std::size_t N>
Problem oneOf(std::string_view value, const std::array<std::string_view, N>& choices) {
    // The match is exact and case counts: "info" passes as a log level, "Info" does not. The
    // message is built from the same array, so it follows a change of the choices.
    if (std::find(choices.begin(), choices.end(), value) != choices.end()) return std::nullopt;
    std::string list;
    for (auto c : choices) list += (list.empty() ? "" : ", ") + std::string(c);
    return withValue("must be one of " + list, value);
}

// Both ends are allowed: with 320 to 7680, 320 passes and 319 gives "must be from 320 to 7680 (got
// 319)". The comparison is done in 64 bits, so callers check here first and narrow the value
// afterwards.
Problem inRange(std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value >= low && value <= high) return std::nullopt;
    return "must be from " + std::to_string(low) + " to " + std::to_string(high) + " (got " + std::to_string(value) +
           ")";
}

Problem nonEmpty(const std::string& value) {
    if (value.empty()) return "must not be empty";
    return std::nullopt;
}

// A null result from addressProblem means the address is accepted; otherwise its text is passed on
// with the value added.
Problem address(const std::string& value, std::initializer_list<std::string_view> schemes) {
    if (auto problem = addressProblem(value, schemes)) return withValue(*problem, value);
    return std::nullopt;
}

constexpr std::array<std::string_view, 7> logLevels{"trace", "debug", "info", "warn", "error", "critical", "off"};
// These words are also spelled out where account.login is stored. A word added here alone would
// pass the check and be stored as cancel.
constexpr std::array<std::string_view, 3> loginOutcomes{"success", "fail", "cancel"};
constexpr std::array<std::string_view, 2> clockModes{"wall", "manual"};
constexpr std::array<std::string_view, 1> controlModes{"stdio"};

// Stands apart from the table, which takes a copy, so that appKeyField() can hand it out for the
// environment. The null flag keeps it off the command line, where options are made just for rows
// with a flag.
const Field appKey{"app_key", nullptr, Kind::text, "application key (40 letters or digits)",
                   [](Settings& s, const RawValue& v) -> Problem {
                       // The key is never echoed: an error message may end up in a shared log.
                       if (text(v).size() != 40 || !allOf(text(v), letterOrDigit))
                           return "must be 40 letters or digits";
                       s.appKey = text(v);
                       return std::nullopt;
                   }};

const Field table[] = {
    {"app_id", "--app-id", Kind::text, "application identifier (18 lower-case letters or digits)",
     [](Settings& s, const RawValue& v) -> Problem {
         // The length is counted in bytes, which equals characters here because the second test
         // admits ASCII letters and digits alone.
         if (text(v).size() != 18 || !allOf(text(v), lowerOrDigit))
             return withValue("must be 18 lower-case letters or digits", text(v));
         s.appId = text(v);
         return std::nullopt;
     }},
    appKey,
    {"server", "--server", Kind::text, "room server address (ws:// or wss://)",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = address(text(v), {"ws", "wss"})) return p;
         s.server = text(v);
         return std::nullopt;
     }},
    {"privacy_url", "--privacy-url", Kind::text,
     "privacy note address (http:// or https://; default: the note shipped with the game)",
     [](Settings& s, const RawValue& v) -> Problem {
         // An empty text skips the address check and is stored, since empty selects the shipped
         // note.
         if (!text(v).empty())
             if (auto p = address(text(v), {"http", "https"})) return p;
         s.privacyUrl = text(v);
         return std::nullopt;
     }},
    {"ca_file", "--ca-file", Kind::text, "certificate authorities for secure connections (PEM file)",
     [](Settings& s, const RawValue& v) -> Problem {
         // With an error_code the lookup returns false on failure instead of throwing, so a
         // missing path, like a folder, ends in the message below.
         std::error_code ec;
         if (!std::filesystem::is_regular_file(text(v), ec)) return withValue("is not a readable file", text(v));
         s.caFile = text(v);
         return std::nullopt;
     }},
    {"data_dir", "--data-dir", Kind::text, "folder of this profile's data",
     [](Settings& s, const RawValue& v) -> Problem {
         // Empty is refused because chooseDataDir() takes an empty folder to mean that none was
         // given.
         if (auto p = nonEmpty(text(v))) return p;
         std::error_code ec;
         // A path that does not exist yet is accepted; what is refused is an existing one that is
         // something other than a folder, such as a plain file.
         if (std::filesystem::exists(text(v), ec) && !std::filesystem::is_directory(text(v), ec))
             return withValue("is not a folder", text(v));
         s.dataDir = text(v);
         return std::nullopt;
     }},
    {"web_root", "--web-root", Kind::text, "folder of the browser client the embedded room server serves",
     [](Settings& s, const RawValue& v) -> Problem {
         s.webRoot = text(v);
         return std::nullopt;
     }},
    {"invite.lan", "--invite-lan", Kind::boolean,
     "let players on this network join: the embedded server listens there too",
     [](Settings& s, const RawValue& v) -> Problem {
         s.inviteLan = std::get<bool>(v);
         return std::nullopt;
     }},
    {"invite.address", "--invite-address", Kind::text, "this machine's network address for invitations (IP)",
     [](Settings& s, const RawValue& v) -> Problem {
         // Sixteen bytes fit an IPv6 address, the larger of the two forms. The parsed bytes are
         // dropped: inet_pton serves as the check, returning 1 for a valid literal, and the text
         // itself is stored. A host name fails both calls, while an empty text skips them.
         unsigned char bytes[16];
         if (!text(v).empty() && inet_pton(AF_INET, text(v).c_str(), bytes) != 1 &&
             inet_pton(AF_INET6, text(v).c_str(), bytes) != 1)
             return withValue("must be an IP address such as 192.168.1.20", text(v));
         s.inviteAddress = text(v);
         return std::nullopt;
     }},
    {"log_level", "--log-level", Kind::text, "trace, debug, info, warn, error, critical or off",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = oneOf(text(v), logLevels)) return p;
         s.logLevel = text(v);
         return std::nullopt;
     }},
    {"headless", "--headless", Kind::boolean, "run without a window",
     [](Settings& s, const RawValue& v) -> Problem {
         s.headless = std::get<bool>(v);
         return std::nullopt;
     }},
    {"window.width", "--width", Kind::integer, "window width in pixels",
     [](Settings& s, const RawValue& v) -> Problem {
         // Checked as 64 bits before the cast, so a huge number is refused instead of being cut
         // down to an int that might look valid.
         if (auto p = inRange(integer(v), 320, 7680)) return p;
         s.windowWidth = static_cast<int>(integer(v));
         return std::nullopt;
     }},
    {"window.height", "--height", Kind::integer, "window height in pixels",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = inRange(integer(v), 240, 4320)) return p;
         s.windowHeight = static_cast<int>(integer(v));
         return std::nullopt;
     }},
    {nullptr, "--window", Kind::text, "window size as WIDTHxHEIGHT (720x1280 plays the upright layout)",
     [](Settings& s, const RawValue& v) -> Problem {
         int width = 0, height = 0;
         char x = 0, rest = 0;
         // The last %c matches only when something follows the height, so exactly three
         // conversions mean a complete value. "720x1280" gives 3, "720" gives 1 and "720x1280px"
         // gives 4; "720*1280" gives 3 too but fails the test for 'x'.
         if (std::sscanf(text(v).c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x')
             return withValue("must be WIDTHxHEIGHT, such as 720x1280", text(v));
         // Both sizes are checked before either is stored, so a bad height does not leave a new
         // width behind. These are the same limits and members as for --width and --height. Flags
         // are applied in table order, so this row, standing after those two, wins: "--window
         // 720x1280 --width 800" ends with a width of 720.
         if (auto p = inRange(width, 320, 7680)) return "width " + *p;
         if (auto p = inRange(height, 240, 4320)) return "height " + *p;
         s.windowWidth = width;
         s.windowHeight = height;
         return std::nullopt;
     }},
    {"account.object_id", "--account-id", Kind::text, "account stand-in: object id",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = nonEmpty(text(v))) return p;
         s.account.objectId = text(v);
         return std::nullopt;
     }},
    {"account.nickname", "--account-nickname", Kind::text, "account stand-in: nickname",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = nonEmpty(text(v))) return p;
         s.account.nickname = text(v);
         return std::nullopt;
     }},
    {"account.avatar", "--account-avatar", Kind::text, "account stand-in: picture address (may be empty)",
     [](Settings& s, const RawValue& v) -> Problem {
         // Empty is a valid answer here, an account without a picture, so just a non-empty text is
         // checked as an address.
         if (!text(v).empty())
             if (auto p = address(text(v), {"http", "https"})) return p;
         s.account.avatar = text(v);
         return std::nullopt;
     }},
    {"account.login", "--account-login", Kind::text, "account stand-in: success, fail or cancel",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = oneOf(text(v), loginOutcomes)) return p;
         // oneOf has left three possible words, so the last branch can only be "cancel".
         s.account.login = text(v) == "success" ? LoginOutcome::success
                           : text(v) == "fail"  ? LoginOutcome::fail
                                                : LoginOutcome::cancel;
         return std::nullopt;
     }},
    {"compliance.result", "--compliance-result", Kind::integer, "compliance stand-in: result code (500 passes)",
     [](Settings& s, const RawValue& v) -> Problem {
         // These are the limits of the 32-bit result code, so the cast below keeps the value
         // unchanged.
         if (auto p = inRange(integer(v), std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()))
             return p;
         s.compliance.resultCode = static_cast<std::int32_t>(integer(v));
         // An error counts before the code, so one left over from an earlier source would hide
         // this result. With compliance.error in the file and --compliance-result 500 on the
         // command line, the flag wins because of this reset.
         s.compliance.error.reset();
         return std::nullopt;
     }},
    {"compliance.error", "--compliance-error", Kind::text, "compliance stand-in: report this error instead",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = nonEmpty(text(v))) return p;
         // The result code keeps its value; a set error takes precedence over it.
         s.compliance.error = text(v);
         return std::nullopt;
     }},
    {nullptr, "--control", Kind::text, "automation channel: stdio",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = oneOf(text(v), controlModes)) return p;
         // No need to look at the text again: controlModes has a single word, and the check has
         // just matched it. A second mode would need a choice here.
         s.control = ControlMode::stdio;
         return std::nullopt;
     }},
    {nullptr, "--clock", Kind::text, "device clock: wall or manual",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = oneOf(text(v), clockModes)) return p;
         s.clock = text(v) == "manual" ? ClockMode::manual : ClockMode::wall;
         return std::nullopt;
     }},
    {nullptr, "--seed", Kind::integer, "random seed, for repeatable runs",
     [](Settings& s, const RawValue& v) -> Problem {
         // The upper limit is the type's own, so in effect negative numbers are refused. Without
         // that, -1 would become 18446744073709551615 in the cast.
         if (auto p = inRange(integer(v), 0, std::numeric_limits<std::int64_t>::max())) return p;
         s.seed = static_cast<std::uint64_t>(integer(v));
         return std::nullopt;
     }},
    {nullptr, "--screenshot", Kind::text, "write a screenshot of the window to this PNG file",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = nonEmpty(text(v))) return p;
         s.screenshot = text(v);
         return std::nullopt;
     }},
    {nullptr, "--list-questions", Kind::text,
     "print the questions of a bank and quit: personal, couple, marriage, party (or group, marry)",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = nonEmpty(text(v))) return p;
         s.listQuestions = text(v);
         return std::nullopt;
     }},
    {nullptr, "--screen", Kind::text,
     "show the room ROOM (its name or short code) as the shared screen everyone watches, instead of playing",
     [](Settings& s, const RawValue& v) -> Problem {
         if (auto p = nonEmpty(text(v))) return p;
         // Having a value is itself the signal to show a room instead of playing, which is why an
         // empty text is refused above.
         s.screenRoom = text(v);
         return std::nullopt;
     }},
};

}  // namespace

// The span refers to a static array, so it and pointers to its rows stay valid for the whole run.
// The row order shows: flags are registered and applied in it.
std::span<const Field> fields() { return table; }

const Field& appKeyField() { return appKey; }

const Field* fieldForFileKey(std::string_view key) {
    // Flag-only rows have a null key and must be skipped before the comparison, which would read
    // through the pointer. The key has to match in full, with its section: "window.width", not
    // "width".
    for (const auto& f : table)
        if (f.fileKey && key == f.fileKey) return &f;
    return nullptr;
}

// The words complete the file reader's sentence "must be ...", so they carry their own article.
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::text: return "a text";
        case Kind::integer: return "an integer";
        case Kind::boolean: return "true or false";
    }
    return "";
}

}  // namespace qa::settings
