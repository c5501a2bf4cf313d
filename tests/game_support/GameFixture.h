#pragma once
// The shared fixture of the game tests: a room server inside the test process on
// 127.0.0.1:<ephemeral port> with a manual clock for its TTLs, and game devices that each run
// on their own thread (DeviceThread) with their own temporary data folder, a manual device
// clock, a seeded random source and their log captured. A device is set up exactly as qagame
// sets one up (setupGameDevice with the shipped scenes), pointed at the test's server. Tests
// act on a device only through `call`, with the headless driver, as a player would; every
// wait is a bounded loop.

#include "app/MainControl.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/device/DeviceThread.h"
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qa::roomd {
class Server;
class ManualClock;
}  // namespace qa::roomd

namespace qa {
class Prefs;
}  // namespace qa

namespace qa::testing {

class LinkCutter;

struct GameDeviceOptions {
    bool consentGiven = true;                         // "Private" = 1 stored before start, so start-up runs at once
    std::uint64_t seed = 1;                           // the device's random source: user ids and question draws
    bool cuttable = false;                            // connect through a relay the test can cut (cutConnection)
    std::function<void(Settings&)> adjust = nullptr;  // changes to the settings the device starts with
    std::function<void(Prefs&)> stored = nullptr;     // values in the store before every launch
    // The device runs the room server itself: the players in its rooms (membersOnServer).
    std::function<std::size_t()> hostedPlayers = nullptr;
};

// One game device: its thread, its data folder and its captured log.
class GameDevice {
public:
    GameDevice(std::filesystem::path dataDir, GameDeviceOptions options);
    ~GameDevice();

    template <typename F>
    auto call(F&& f) {
        return thread_->call(std::forward<F>(f));
    }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    const GameDeviceOptions& options() const { return options_; }

    std::size_t logCount(const std::string& text) const;  // lines with exactly this text
    std::vector<CapturedLog::Line> log() const;
    std::vector<std::string> browserOpened() const;  // addresses handed to the browser

private:
    friend class GameFixture;
    void launch(const Settings& settings);

    std::filesystem::path dataDir_;
    GameDeviceOptions options_;
    std::unique_ptr<DeviceThread> thread_;
    CapturedLog* log_ = nullptr;  // the current launch's
    mutable std::mutex browserMutex_;
    std::vector<std::string> browserOpened_;
    std::unique_ptr<LinkCutter> link_;
};

class GameFixture : public ::testing::Test {
protected:
    GameFixture();
    ~GameFixture() override;

    // Starts the room server on loopback when the first device is made.
    GameDevice& addDevice(GameDeviceOptions options = {});
    // Quits the device as the player would and starts it again on the same data folder.
    void relaunch(GameDevice& device);
    // Drops the device's sockets without a close frame, as a lost network does; the relay
    // lets later connections through again.
    // `stayDown`: the network stays away (connections are dropped as they come) until the
    // next cutConnection(device, false), which lets them through again.
    void cutConnection(GameDevice& device, bool stayDown = false);
    // Moves the server's clock and runs its TTL checks.
    void advanceServerClock(std::chrono::seconds by);
    // Stops the server: every member is told he is removed, then every connection closes.
    void stopServer();
    // A new server on the stopped one's port, as when someone hosts again at that address.
    void restartServer();

    std::uint16_t serverPort();
    // The places the server's rooms hold.
    std::size_t membersOnServer();

private:
    Settings settingsFor(GameDevice& device);
    std::uint16_t startServer(std::uint16_t port);  // 0: any free port

    std::filesystem::path root_;
    std::shared_ptr<roomd::ManualClock> serverClock_;
    std::unique_ptr<roomd::Server> server_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<GameDevice>> devices_;
};

// Bounded waits: the condition runs on the device's thread between frames, again and again,
// until it holds or `limit` of real time has passed; false then.
bool waitFor(GameDevice& device, const std::function<bool(Driver&)>& condition, Seconds limit = Seconds(10));
bool waitShown(GameDevice& device, const std::string& path, Seconds limit = Seconds(10));
bool waitLabel(GameDevice& device, const std::string& path, const std::string& text, Seconds limit = Seconds(10));
bool waitLog(GameDevice& device, const std::string& text, std::size_t times = 1, Seconds limit = Seconds(10));
// The device has connected to the room service.
bool waitConnected(GameDevice& device, Seconds limit = Seconds(10));

// One look at the device's screen, as the driver reads it.
bool shown(GameDevice& device, const std::string& path);
std::string label(GameDevice& device, const std::string& path);
std::string picture(GameDevice& device, const std::string& path);
// Error-level log lines that start with `prefix` ("4102, " for a refused connect).
std::size_t errorLines(const GameDevice& device, const std::string& prefix);

// Player steps used by many tests, through the dialogs as a player would; each waits for the
// room screen and fails the test when it does not come.
struct RoomChoice {
    std::string name = "";
    bool couple = false;
    int sizeOption = 0;                                    // 0..3 give 3..6 players
    std::array<bool, 4> banks{true, false, false, false};  // personal, couple, marriage, party
    bool randomEntry = true;
};
void createRoom(GameDevice& device, const RoomChoice& room);
void joinRoomByName(GameDevice& device, const std::string& name);
// The same steps without waiting for the room screen, for the ways they fail.
void confirmCreate(GameDevice& device, const RoomChoice& room);
void confirmJoinByName(GameDevice& device, const std::string& name);
struct EntryWish {
    bool couple = false;
    std::array<bool, 4> has{};  // must-have, per bank
    std::array<bool, 4> no{};   // must-not-have, per bank
};
void confirmRandomEntry(GameDevice& device, const EntryWish& wish);
// Leaves through the room screen's leave control and its confirmation.
void leaveRoom(GameDevice& device);
// The number of room members the device's room mirror holds; the second form runs on the
// device's thread.
int memberCount(GameDevice& device);
int memberCountHere();

// Reads the device's central controller on its thread, for what no label shows (randId, flags).
template <typename F>
auto onMain(GameDevice& device, F&& read) {
    return device.call([&](Driver&) { return read(*MainControl::_instance); });
}

}  // namespace qa::testing
