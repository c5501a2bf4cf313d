#pragma once
// The game platform's play-time compliance kit for minors. The game initialises it with its
// game identifier, its limits and one handler for results and one for errors; starting it up
// for a user makes the kit check that user (with its own dialogs) and later call exactly one of
// the handlers, on the device's main thread. Enter and leave mark the start and end of play.
// A real kit plugs in behind this interface; the game reads nothing but the result code.

#include <functional>
#include <string>

namespace qa {

struct ComplianceConfig {
    std::string gameId;
    bool playTimeLimit = true;
    bool paymentLimit = false;
};

struct ComplianceResult {
    int code = 0;  // 500: the check passed; any other code: it failed
};

inline constexpr int compliancePassed = 500;

struct ComplianceStartup {
    bool platformAccountSignIn = true;
    std::string userId;
};

class ComplianceKit {
public:
    using ResultHandler = std::function<void(const ComplianceResult&)>;
    using ErrorHandler = std::function<void(const std::string& error)>;

    virtual ~ComplianceKit() = default;

    // Replaces any earlier configuration and pair of handlers.
    virtual void initialise(const ComplianceConfig& config, ResultHandler onResult, ErrorHandler onError) = 0;
    virtual void startup(const ComplianceStartup& startup) = 0;
    virtual void enterGame() = 0;
    virtual void leaveGame() = 0;
};

}  // namespace qa
