#pragma once
// Stand-ins for the game platform's account service, compliance kit and moments panel, which do
// not exist on a desktop or in tests. Each does the least the game relies on, with outcomes set
// from the deployment settings, so every branch of the sign-in and the compliance gate can be
// played and tested:
// - the account stand-in keeps "who is signed in" in a small file in the device's data folder
//   and signs in as the configured account, or fails, or is cancelled;
// - the compliance stand-in answers every start-up with the configured result code (or error
//   text) and records what the game told it, so tests can count enters and leaves;
// - the moments stand-in shows an in-game panel of its own over the scene.
// Every completion and handler call is posted to the device's io_context, so it runs on the
// device's main thread in a later frame, as the real services deliver theirs. One device each.
// (`AccountStandIn` and `ComplianceStandIn` are the settings' answers for them.)

#include "platform/account/AccountService.h"
#include "platform/account/ComplianceKit.h"
#include "platform/account/MomentsPanel.h"
#include "platform/settings/Settings.h"

#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <optional>
#include <vector>

namespace qa {

class Scene;
class SceneObject;

class Device;

class StandInAccountService final : public AccountService {
public:
    // `answers` come from the settings: the account a sign-in gives, or how it goes wrong.
    StandInAccountService(boost::asio::io_context& mainThread, std::filesystem::path userFile, AccountStandIn answers);

    void initialise(const AccountConfig& config) override;
    CallbackAwaitable<std::optional<AccountUser>> currentUser() override;
    CallbackAwaitable<AccountUser> signIn() override;

    const std::optional<AccountConfig>& configuration() const { return config_; }

private:
    std::optional<AccountUser> readUser() const;
    void writeUser(const AccountUser& user) const;
    std::exception_ptr notInitialised() const;

    boost::asio::io_context& mainThread_;
    std::filesystem::path userFile_;
    AccountStandIn answers_;
    std::optional<AccountConfig> config_;
};

class StandInComplianceKit final : public ComplianceKit {
public:
    // `answers` come from the settings: every start-up reports this code, or this error.
    StandInComplianceKit(boost::asio::io_context& mainThread, ComplianceStandIn answers);

    void initialise(const ComplianceConfig& config, ResultHandler onResult, ErrorHandler onError) override;
    void startup(const ComplianceStartup& startup) override;
    void enterGame() override { ++enters_; }
    void leaveGame() override { ++leaves_; }

    // What the game told the kit, for tests.
    int initialisations() const { return initialisations_; }
    const std::optional<ComplianceConfig>& configuration() const { return config_; }
    const std::vector<ComplianceStartup>& startups() const { return startups_; }
    int enters() const { return enters_; }
    int leaves() const { return leaves_; }

private:
    boost::asio::io_context& mainThread_;
    ComplianceStandIn answers_;
    std::optional<ComplianceConfig> config_;
    ResultHandler onResult_;
    ErrorHandler onError_;
    int initialisations_ = 0;
    std::vector<ComplianceStartup> startups_;
    int enters_ = 0;
    int leaves_ = 0;
};

// Opens a panel named "MomentsPanel" on top of everything in the scene, with a "CloseButton"
// that hides it again. The panel is found by name at every open (built when missing), so it
// holds no pointer into a tree that may be rebuilt.
class StandInMomentsPanel final : public MomentsPanel {
public:
    explicit StandInMomentsPanel(Scene& scene) : scene_(scene) {}

    void initialise(const std::string& clientId) override { clientId_ = clientId; }
    void open(PanelOrientation orientation) override;

    static constexpr const char* panelName = "MomentsPanel";

private:
    SceneObject& build(PanelOrientation orientation);

    Scene& scene_;
    std::optional<std::string> clientId_;
};

// Gives the device the three stand-ins, answering as the settings say; the signed-in account
// is kept in the device's data folder.
void provideStandIns(Device& device, const Settings& settings);

}  // namespace qa
