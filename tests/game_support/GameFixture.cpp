/*
 * Runs the real game against a real room service inside the test process. The fixture starts the
 * server when a port is first needed and gives each device its own data folder, settings and
 * thread. Tests then act on a device through call(), which runs a function with its Driver, and
 * poll with the wait functions, since the answers of the server arrive later. Server and devices
 * use manual clocks, while the waiting limits count real time.
 */
#include "tests/game_support/GameFixture.h"

#include "app/MainControl.h"
#include "launcher/GameSetup.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/roomclient/RoomClient.h"
#include "roomservice/Server.h"
#include "tests/game_support/LinkCutter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace qa::testing {

namespace {
// The random number keeps test processes running side by side apart, and the counter keeps
// fixtures within one process apart.
std::filesystem::path freshRoot() {
    static std::atomic<int> counter{0};
    std::random_device entropy;
    auto root = std::filesystem::temp_directory_path() /
                ("qagame-test-" + std::to_string(entropy()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root);
    return root;
}
}  // namespace

// Nothing runs yet: launch() creates the device, and the log can be read only after that.
GameDevice::GameDevice(std::filesystem::path dataDir, GameDeviceOptions options)
    : dataDir_(std::move(dataDir)), options_(std::move(options)) {}

GameDevice::~GameDevice() = default;

void GameDevice::launch(const Settings& settings) {
    // The pointer leads into the device that the next line destroys. That reset must also come
    // before make_unique below, which would otherwise build the new device while the old one still
    // used the same data folder.
    log_ = nullptr;
    thread_.reset();  // a running device quits first, as the player would
    DeviceOptions device{dataDir_, DeviceClock::Mode::Manual, options_.seed, false, dataDir_.filename().string()};
    GameDeviceParts parts{std::filesystem::path(QA_SOURCE_ASSETS),
                          [this](std::string_view address) {
                              std::lock_guard lock(browserMutex_);
                              browserOpened_.emplace_back(address);
                              return BrowserOpen{true, {}};
                          },
                          options_.hostedPlayers,
                          {}};
    bool consent = options_.consentGiven;
    auto stored = options_.stored;
    thread_ = std::make_unique<DeviceThread>(device, [settings, parts, consent, stored](Device& d) {
        // Preferences are written before the game is set up, so it starts with them. The stored
        // function runs second and can override the consent. Both run again at each relaunch and
        // replace what the last run saved under the same keys.
        if (consent) d.prefs().setInt("Private", 1);
        if (stored) stored(d.prefs());
        setupGameDevice(d, settings, parts);
    });
    // The log is fetched once here and then read directly, without call(). That lets waitLog() use
    // logCount() in a condition that is itself running inside call().
    log_ = thread_->call([](Driver&) { return &Device::current().capturedLog(); });
}

std::size_t GameDevice::logCount(const std::string& text) const { return log_->count(text); }

std::vector<CapturedLog::Line> GameDevice::log() const { return log_->lines(); }

std::vector<std::string> GameDevice::browserOpened() const {
    std::lock_guard lock(browserMutex_);
    return browserOpened_;
}

GameFixture::GameFixture() : root_(freshRoot()), serverClock_(std::make_shared<roomd::ManualClock>()) {}

GameFixture::~GameFixture() {
    // The root folder goes last, when devices and server have finished with it. The error code
    // form of remove_all keeps a failed removal from throwing out of the destructor.
    devices_.clear();  // the devices quit before the server goes
    if (server_) server_->stop();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::size_t GameFixture::membersOnServer() {
    // Called for its side effect: it creates the server if there is none, so the next line has one
    // to ask.
    serverPort();
    return server_->memberCount();
}

std::uint16_t GameFixture::serverPort() {
    // Port 0 lets the system pick a free port. A stopped server still counts as present here, so
    // this returns its old port and does not start another.
    if (!server_) port_ = startServer(0);
    return port_;
}

Settings GameFixture::settingsFor(GameDevice& device) {
    Settings settings;
    settings.dataDir = device.dataDir();
    // A cuttable device connects to its LinkCutter, which was given the server's port; other
    // devices connect to the server directly.
    auto port = device.link_ ? device.link_->port() : serverPort();
    settings.server = "ws://127.0.0.1:" + std::to_string(port);
    settings.headless = true;
    settings.clock = ClockMode::manual;
    settings.seed = device.options().seed;
    // Runs last, so a test can override any setting made above.
    if (device.options().adjust) device.options().adjust(settings);
    return settings;
}

GameDevice& GameFixture::addDevice(GameDeviceOptions options) {
    auto dataDir = root_ / ("device" + std::to_string(devices_.size() + 1));
    // Held by pointer, so the returned reference stays valid when more devices are added. The
    // options have been moved from after this line and must be read through the device.
    devices_.push_back(std::make_unique<GameDevice>(dataDir, std::move(options)));
    auto& device = *devices_.back();
    // The link must exist before settingsFor(), which takes the port from it.
    if (device.options().cuttable) device.link_ = std::make_unique<LinkCutter>(serverPort());
    device.launch(settingsFor(device));
    return device;
}

// The data folder and any link are kept, so the game finds what its last run saved.
void GameFixture::relaunch(GameDevice& device) { device.launch(settingsFor(device)); }

void GameFixture::cutConnection(GameDevice& device, bool stayDown) {
    // A failed ASSERT returns from this function only; the test that called it goes on. The same
    // holds for the helpers below that use ASSERT.
    ASSERT_TRUE(device.link_) << "the device was not made cuttable";
    device.link_->cut(stayDown);
}

void GameFixture::advanceServerClock(std::chrono::seconds by) {
    serverClock_->advance(by);
    // Sweeping at once applies the new time before the caller continues. The server must have been
    // started already, as this function does not start it.
    server_->sweep();
}

void GameFixture::stopServer() { server_->stop(); }

// Builds a new server object on the old port, so the addresses held by devices and links stay
// right. The clock is shared and keeps its time.
void GameFixture::restartServer() { startServer(port_); }

std::uint16_t GameFixture::startServer(std::uint16_t port) {
    roomd::Settings settings;
    Settings game;
    // Both sides take the id and key from the game's default settings, so that they match.
    settings.appId = game.appId;
    settings.appKey = game.appKey;
    server_ = std::make_unique<roomd::Server>(settings, serverClock_);
    return server_->start("127.0.0.1:" + std::to_string(port));
}

bool waitFor(GameDevice& device, const std::function<bool(Driver&)>& condition, Seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
    while (true) {
        // The condition is tried before the deadline is checked, so it runs at least once even
        // with a limit of zero.
        if (device.call([&](Driver& d) { return condition(d); })) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool waitShown(GameDevice& device, const std::string& path, Seconds limit) {
    return waitFor(
        device, [&](Driver& d) { return d.shown(path); }, limit);
}

bool waitLabel(GameDevice& device, const std::string& path, const std::string& text, Seconds limit) {
    return waitFor(
        device, [&](Driver& d) { return d.label(path) == text; }, limit);
}

// Counts the whole log since the last launch, not just new lines: to wait for a second occurrence,
// pass 2.
bool waitLog(GameDevice& device, const std::string& text, std::size_t times, Seconds limit) {
    return waitFor(
        device, [&](Driver&) { return device.logCount(text) >= times; }, limit);
}

bool waitConnected(GameDevice& device, Seconds limit) {
    return waitFor(
        device, [](Driver&) { return MainControl::_instance->isConnection; }, limit);
}

// This and the next two look once without waiting; use the wait functions for anything that
// depends on the server.
bool shown(GameDevice& device, const std::string& path) {
    return device.call([&](Driver& d) { return d.shown(path); });
}

std::string label(GameDevice& device, const std::string& path) {
    return device.call([&](Driver& d) { return d.label(path); });
}

std::string picture(GameDevice& device, const std::string& path) {
    return device.call([&](Driver& d) { return d.picture(path); });
}

std::size_t errorLines(const GameDevice& device, const std::string& prefix) {
    auto lines = device.log();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const CapturedLog::Line& l) {
        // rfind from position 0 matches only at the start of the line. An empty prefix therefore
        // counts every line of level err, but lines of other levels, even critical, are left out.
        return l.level == spdlog::level::err && l.text.rfind(prefix, 0) == 0;
    }));
}

namespace {
// The order must match the indexes of the banks, has and no arrays: banks[2] sets MarryBank.
constexpr const char* bankNames[] = {"PersonalBank", "CoupleBank", "MarryBank", "PartyBank"};
}  // namespace

// Fills in the form and confirms without waiting for a result, so it also serves tests in which
// the room is refused. createRoom() adds the waiting for the normal case.
void confirmCreate(GameDevice& device, const RoomChoice& room) {
    device.call([&](Driver& d) {
        d.tap("StartCanvas/CreateRoomButton");
        d.type("CreatRoomCanvas/RoomNameInputfield", room.name);
        d.toggle("CreatRoomCanvas/CoupleRoom", room.couple);
        d.choose("CreatRoomCanvas/PartyNumber", room.sizeOption);
        for (std::size_t i = 0; i < 4; ++i)
            d.toggle(std::string("CreatRoomCanvas/QuestionBankToggles/") + bankNames[i], room.banks[i]);
        d.toggle("CreatRoomCanvas/RandomEntry", room.randomEntry);
        d.tap("CreatRoomCanvas/ConfirmButton");
    });
}

void createRoom(GameDevice& device, const RoomChoice& room) {
    ASSERT_TRUE(waitConnected(device));
    confirmCreate(device, room);
    ASSERT_TRUE(waitShown(device, "RoomCanvas")) << "no room screen after creating " << room.name;
}

// Goes through the search by name, where confirmRandomEntry() goes through matching. Neither waits
// for the room screen.
void confirmJoinByName(GameDevice& device, const std::string& name) {
    device.call([&](Driver& d) {
        d.tap("StartCanvas/EnterRoomButton");
        d.tap("EnterRoomCanvas/SearchEnter");
        d.type("EnterRoomCanvas/RoomName", name);
        d.tap("EnterRoomCanvas/ConfirmButton");
    });
}

void joinRoomByName(GameDevice& device, const std::string& name) {
    ASSERT_TRUE(waitConnected(device));
    confirmJoinByName(device, name);
    ASSERT_TRUE(waitShown(device, "RoomCanvas")) << "no room screen after joining " << name;
}

void confirmRandomEntry(GameDevice& device, const EntryWish& wish) {
    device.call([&](Driver& d) {
        d.tap("StartCanvas/EnterRoomButton");
        d.tap("EnterRoomCanvas/MatchEnter");
        d.toggle("EnterRoomCanvas/CoupleRoom", wish.couple);
        // Each bank has two separate switches, one for wanted and one for unwanted. Leaving both
        // false states no wish about that bank.
        for (std::size_t i = 0; i < 4; ++i) {
            d.toggle(std::string("EnterRoomCanvas/HasBank/") + bankNames[i], wish.has[i]);
            d.toggle(std::string("EnterRoomCanvas/NoBank/") + bankNames[i], wish.no[i]);
        }
        d.tap("EnterRoomCanvas/ConfirmButton");
    });
}

void leaveRoom(GameDevice& device) {
    device.call([](Driver& d) {
        d.tap("RoomCanvas/Header/ExitButton");
        d.tap("RoomCanvas/ExitWarning/ConfirmButton");
    });
    // The exit is complete once the client no longer has a current room, which memberCountHere()
    // reports as 0.
    ASSERT_TRUE(waitFor(device, [](Driver&) { return memberCountHere() == 0; })) << "still in the room";
}

// Must run inside call(), like the conditions above. It gives the count as this client knows it,
// which can differ for a moment from membersOnServer(); having no client or no room gives 0.
int memberCountHere() {
    const auto& client = MainControl::_instance->client;
    const Room* room = client ? client->currentRoom() : nullptr;
    return room ? static_cast<int>(room->players.size()) : 0;
}

int memberCount(GameDevice& device) {
    return device.call([](Driver&) { return memberCountHere(); });
}

}  // namespace qa::testing
