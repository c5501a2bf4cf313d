#pragma once
// The shared fixture of the game tests: a room server inside the test process on
// 127.0.0.1:<ephemeral port>, and game devices that each run on their own thread
// (DeviceThread) with their own temporary data folder, a manual clock, a seeded random source
// and their log captured. A device is set up exactly as qagame sets one up (setupGameDevice
// with the shipped scenes), pointed at the test's server. Tests act on a device only through
// the headless driver, as a player would, and wait only in bounded loops.

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/device/DeviceThread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qa::testing {

struct GameDeviceOptions {
    bool consentGiven = true;          // "Private" = 1 stored before start, so start-up runs at once
    std::uint64_t seed = 1;            // random source: user ids and question draws
    std::string dataDir;               // empty: a fresh temporary folder; reuse one for a second launch
};

// One game device: its thread, its data folder and its captured log.
class GameDevice {
public:
    DeviceThread& thread();
    template <typename F>
    auto call(F&& f) { return thread().call(std::forward<F>(f)); }

    const std::filesystem::path& dataDir() const;
    std::size_t logCount(const std::string& text);   // lines with exactly this text
    std::vector<CapturedLog::Line> log();
};

class GameFixture : public ::testing::Test {
protected:
    // Starts the room server on loopback when the first device is made.
    GameDevice& addDevice(GameDeviceOptions options = {});
    // The server's address as the devices' settings give it ("ws://127.0.0.1:<port>/").
    std::string serverAddress() const;

    // Stops the devices and the server; later devices start a new server.
    void TearDown() override;
};

// Bounded waits: run the device's frames until the condition holds or `limit` of real time
// has passed; false then. The condition runs on the device's thread.
bool waitFor(GameDevice& device, const std::function<bool(Driver&)>& condition, Seconds limit = Seconds(5));
bool waitShown(GameDevice& device, const std::string& path, Seconds limit = Seconds(5));
bool waitLabel(GameDevice& device, const std::string& path, const std::string& text, Seconds limit = Seconds(5));
bool waitLog(GameDevice& device, const std::string& text, Seconds limit = Seconds(5));

// Player steps used by many tests: create a room from the start screen through the create
// dialog, or join one by name through the enter dialog, and wait for the room screen.
void createRoom(GameDevice& device, const std::string& name, int sizeOption = 0, bool couple = false);
void joinRoomByName(GameDevice& device, const std::string& name);

}  // namespace qa::testing
