/*
 * Builds the Settings of a run from the command line, the settings file and the environment. The
 * flags are parsed first, because --config names the file and --help or a usage error ends the run
 * before a file is read, but they are applied after the other sources so that they win. The
 * sources append to one list of problems, and a single entry in it turns the result into an
 * ExitRequest with code 2 that shows them all.
 */
#include "platform/settings/Settings.h"

#include "platform/settings/ConfigFile.h"
#include "platform/settings/Fields.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace qa {
namespace {

using settings::Field;
using settings::Kind;
using settings::RawValue;

constexpr const char* appKeyVariable = "QAGAME_APP_KEY";

// Where CLI11 puts a flag's value until we know the flag was given.
struct FlagSlot {
    explicit FlagSlot(const Field& f) : field(&f) {}
    const Field* field;
    std::string text;
    std::int64_t number = 0;
    // Target of a boolean flag, not a mark that the flag was given; that is asked of `option`.
    bool set = false;
    CLI::Option* option = nullptr;

    // Returns the member that matches the field's kind, as the field's apply expects that type in
    // the variant.
    RawValue value() const {
        switch (field->kind) {
            case Kind::text: return text;
            case Kind::integer: return number;
            case Kind::boolean: return set;
        }
        return text;
    }
};

// Registers one option for each field that has a flag and keeps the parsed values until they are
// applied. Call parse() first: configFile() and apply() read what it left behind. CLI11 writes
// through references to config_ and the slots, so these must stay at the same address once
// registered.
class CommandLine {
public:
    CommandLine() : app_("A question-and-answer party game.", "qagame") {
        app_.add_option("--config", config_, "settings file (default: $XDG_CONFIG_HOME/qagame/qagame.toml)")
            ->type_name("FILE");
        // Room for all slots up front: if the vector grew while flags are added, the slots would
        // move and the references held by CLI11 would dangle. The number of fields is enough, as a
        // field gives at most one slot.
        slots_.reserve(settings::fields().size());
        for (const auto& field : settings::fields())
            if (field.flag) addFlag(field);
        // Has to follow the loop, since option() searches the slots it filled. Giving both flags
        // is then a parse error and ends the run with code 2.
        option("--compliance-result")->excludes(option("--compliance-error"));
        app_.footer(std::string("Settings file keys, each with its default: docs/qagame.toml (a commented sample).\n"
                                "The application key comes from the settings file or the environment variable ") +
                    appKeyVariable + ", never from the command line.");
    }

    // Nothing when the run may go on; otherwise why it ends here.
    std::optional<ExitRequest> parse(int argc, const char* const* argv) {
        // Refused before CLI11 sees it, whose message would repeat the key.
        for (int i = 1; i < argc; ++i)
            if (std::string_view(argv[i]).starts_with("--app-key"))
                return ExitRequest{2, std::string("--app-key: the application key is never taken from the command "
                                                  "line, which other users can see; set app_key in the settings "
                                                  "file or ") +
                                          appKeyVariable + "\n"};
        // CallForHelp is itself a kind of ParseError, so it must be caught first; otherwise --help
        // would end with code 2 and an error text.
        try {
            app_.parse(argc, argv);
            return std::nullopt;
        } catch (const CLI::CallForHelp&) {
            return ExitRequest{0, app_.help()};
        } catch (const CLI::ParseError& e) {
            return ExitRequest{2, std::string(e.what()) + "\nRun with --help for the options."};
        }
    }

    std::optional<std::filesystem::path> configFile() const {
        if (config_.empty()) return std::nullopt;
        return config_;
    }

    // Flags that were not given are skipped, because their slots still hold defaults. With width
    // 800 in the file and no --width, the slot holds 0, and applying it would report a range
    // problem.
    void apply(Settings& s, std::vector<std::string>& problems) const {
        for (const auto& slot : slots_)
            if (slot.option->count() > 0)
                if (auto problem = slot.field->apply(s, slot.value()))
                    problems.push_back(std::string(slot.field->flag) + ": " + *problem);
    }

private:
    void addFlag(const Field& field) {
        auto& slot = slots_.emplace_back(field);
        switch (field.kind) {
            case Kind::text: slot.option = app_.add_option(field.flag, slot.text, field.help)->type_name("TEXT"); break;
            case Kind::integer:
                slot.option = app_.add_option(field.flag, slot.number, field.help)->type_name("N");
                break;
            case Kind::boolean: slot.option = app_.add_flag(field.flag, slot.set, field.help); break;
        }
    }

    CLI::Option* option(std::string_view flag) const {
        for (const auto& slot : slots_)
            if (flag == slot.field->flag) return slot.option;
        // Reached when the table no longer has a flag that the constructor asks for by name, so a
        // rename there shows up at the first start.
        throw std::logic_error("no flag " + std::string(flag));
    }

    CLI::App app_;
    std::string config_;
    std::vector<FlagSlot> slots_;
};

// An XDG base folder: the variable when it holds an absolute path, else HOME/<fallback>.
std::optional<std::filesystem::path> xdgFolder(const EnvironmentLookup& env, const char* variable,
                                               const char* fallbackUnderHome) {
    // An empty or relative value is passed over like an unset one: XDG_CONFIG_HOME=conf with
    // HOME=/home/player gives /home/player/.config.
    if (auto value = env(variable); value && std::filesystem::path(*value).is_absolute()) return *value;
    if (auto home = env("HOME"); home && !home->empty()) return std::filesystem::path(*home) / fallbackUnderHome;
    return std::nullopt;
}

void readSettingsFile(const CommandLine& cli, const EnvironmentLookup& env, Settings& s,
                      std::vector<std::string>& problems) {
    // A file named by --config is recorded without looking whether it exists, so a wrong path is
    // reported by the reader. The standard file is optional: when it is absent, configFile stays
    // unset and the defaults remain.
    if (auto named = cli.configFile()) {
        s.configFile = *named;
    } else if (auto folder = xdgFolder(env, "XDG_CONFIG_HOME", ".config")) {
        auto standard = *folder / "qagame" / "qagame.toml";
        std::error_code ec;
        if (std::filesystem::exists(standard, ec)) s.configFile = standard;
    }
    if (s.configFile) settings::readConfigFile(*s.configFile, s, problems);
}

void readEnvironment(const EnvironmentLookup& env, Settings& s, std::vector<std::string>& problems) {
    auto key = env(appKeyVariable);
    // An empty variable counts as unset and leaves the key from the file or the default in place.
    // Any other value goes through the same check as app_key in the file, and a bad one is a
    // problem even if the file's key was fine.
    if (!key || key->empty()) return;
    if (auto problem = settings::appKeyField().apply(s, *key))
        problems.push_back(std::string("environment ") + appKeyVariable + ": app_key: " + *problem);
}

void chooseDataDir(const EnvironmentLookup& env, Settings& s, std::vector<std::string>& problems) {
    // Runs after all sources, when an empty folder means that none of them gave one.
    // HOME=/home/player alone leads to /home/player/.local/share/qagame.
    if (!s.dataDir.empty()) return;
    if (auto folder = xdgFolder(env, "XDG_DATA_HOME", ".local/share"))
        s.dataDir = *folder / "qagame";
    else
        problems.push_back("no data folder: neither XDG_DATA_HOME nor HOME is set; use --data-dir");
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Gives back the words that account.login accepts, so the log line reads like the setting.
const char* name(LoginOutcome outcome) {
    switch (outcome) {
        case LoginOutcome::success: return "success";
        case LoginOutcome::fail: return "fail";
        case LoginOutcome::cancel: return "cancel";
    }
    return "";
}

}  // namespace

EnvironmentLookup processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        // Copied into a string at once, since the storage behind getenv may change when the
        // environment is modified.
        if (const char* value = std::getenv(name.c_str())) return std::string(value);
        return std::nullopt;
    };
}

std::variant<Settings, ExitRequest> loadSettings(int argc, const char* const* argv, const EnvironmentLookup& env) {
    CommandLine cli;
    if (auto exit = cli.parse(argc, argv)) return *exit;

    Settings s;
    std::vector<std::string> problems;
    // The order of these calls is the order of precedence, as a later one overwrites what an
    // earlier one stored: a server in the file gives way to --server.
    readSettingsFile(cli, env, s, problems);
    readEnvironment(env, s, problems);
    cli.apply(s, problems);
    chooseDataDir(env, s, problems);
    if (!problems.empty()) return ExitRequest{2, "The game cannot start with these settings:\n" + joinLines(problems)};
    return s;
}

std::string Settings::describe() const {
    // Values that are unset or empty are written as a word in brackets, such as seed=(random), so
    // a default can be told from a given value. For compliance an error is shown as the bare word,
    // without its text, in place of the code.
    std::ostringstream out;
    out << "app_id=" << appId << " app_key=(hidden) server=" << server
        << " privacy_url=" << (privacyUrl.empty() ? "(shipped note)" : privacyUrl)
        << " ca_file=" << (caFile ? caFile->string() : "(system)") << " data_dir=" << dataDir.string()
        << " config=" << (configFile ? configFile->string() : "(none)") << " headless=" << std::boolalpha << headless
        << " control=" << (control == ControlMode::stdio ? "stdio" : "none")
        << " clock=" << (clock == ClockMode::manual ? "manual" : "wall")
        << " seed=" << (seed ? std::to_string(*seed) : "(random)") << " log_level=" << logLevel
        << " window=" << windowWidth << "x" << windowHeight << " account=" << account.objectId << "/"
        << name(account.login)
        << " compliance=" << (compliance.error ? "error" : std::to_string(compliance.resultCode));
    if (screenRoom) out << " screen=" << *screenRoom;
    return out.str();
}

}  // namespace qa
