// qagame: reads the settings, starts the embedded room server when nobody serves the
// configured loopback address, sets up the device and runs it in a window or headless.

#include "app/EmbeddedServer.h"
#include "frontend/Window.h"
#include "frontend/model/HitTest.h"
#include "invite/desktop/DesktopInvite.h"
#include "launcher/GameSetup.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/device/StdioControl.h"
#include "platform/settings/Settings.h"
#include "questions/Rows.h"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

namespace {

qa::DeviceOptions deviceOptions(const qa::Settings& settings) {
    qa::DeviceOptions options;
    options.dataDir = settings.dataDir;
    options.clock =
        settings.clock == qa::ClockMode::manual ? qa::DeviceClock::Mode::Manual : qa::DeviceClock::Mode::Wall;
    options.seed = settings.seed;
    options.logToStderr = true;
    options.name = "qagame";
    return options;
}

// Runs `frame` at 60 frames per second until it returns false; a late frame does not make the
// next ones hurry.
void paced(const std::function<bool()>& frame) {
    using clock = std::chrono::steady_clock;
    // One second over 60 is 16,666.7 microseconds, rounded up.
    constexpr auto period = std::chrono::microseconds(16667);
    auto next = clock::now();
    while (frame()) {
        // Counts from the previous deadline, not from now, so the frame's own time is absorbed:
        // after a 5 ms frame the sleep is about 11.7 ms.
        next += period;
        auto now = clock::now();
        // A 40 ms frame overshoots its deadline by some 23 ms. Moving the deadline to now drops
        // that debt: the next frame starts at once and the one after it is a full period later.
        if (next > now)
            std::this_thread::sleep_until(next);
        else
            next = now;
    }
}

int runWindow(qa::Device& device, const qa::Settings& settings, const std::filesystem::path& assets,
              qa::StdioControl* control) {
    qa::frontend::WindowOptions options;
    options.width = settings.windowWidth;
    options.height = settings.windowHeight;
    options.title = "问答派对";
    options.soundFolder = assets / "sounds";
    if (settings.screenshot) options.screenshotPath = *settings.screenshot;
    qa::frontend::Window window(device, options);
    // Without a control channel the window runs its own loop and supplies the exit code. With one,
    // the loop below takes over so that commands are handled between frames.
    if (!control) return window.run();
    // The callback borrows the local window, so the control must not be pumped once this function
    // has returned.
    control->setScreenshot([&](const std::string& file) { return window.screenshot(file); });
    paced([&] {
        control->pump();
        return window.step();
    });
    return 0;
}

int play(const qa::Settings& settings) {
    // Lines logged before the device has its own logger (the embedded server's start) go to
    // standard error too: standard output carries only the control channel's answers.
    spdlog::set_default_logger(spdlog::stderr_color_mt("launcher"));
    spdlog::set_level(spdlog::level::from_str(settings.logLevel));
    // Declared before the device so that it is stopped after the device's connection is gone.
    qa::EmbeddedServerRequest request;
    request.serverAddress = settings.server;
    request.appId = settings.appId;
    request.appKey = settings.appKey;
    request.webRoot = settings.webRoot;
    // A shared screen hosts nothing: the room it shows lives on the players' server, and a
    // screen switched off must take no room down with it.
    auto embedded = settings.screenRoom ? nullptr : qa::startEmbeddedServerIfAbsent(request);
    auto invitations = std::make_shared<qa::Invitations>(
        embedded ? std::optional<qa::OwnServer>(qa::OwnServer{
                       embedded->port(), [server = embedded.get()](const std::string& at) { server->listenAlso(at); },
                       qa::machineNetworkAddress})
                 : std::nullopt,
        settings, qa::drawQrCode);
    if (settings.inviteLan)
        if (auto problem = invitations->openToNetwork())
            spdlog::warn("players on the local network cannot join: {}", *problem);
    qa::Device device(deviceOptions(settings));
    qa::log().set_level(spdlog::level::from_str(settings.logLevel));
    qa::log().info("starting: {}", settings.describe());
    auto assets = qa::defaultAssetsFolder();
    qa::GameDeviceParts parts{assets, {}, {}, invitations};
    if (embedded) parts.hostedPlayers = [server = embedded.get()] { return server->playersInRooms(); };
    try {
        qa::setupGameDevice(device, settings, parts);
    } catch (const qa::SceneError& e) {
        std::cerr << "qagame: the scene cannot be loaded: " << e.what() << '\n';
        return 1;
    }
    std::unique_ptr<qa::StdioControl> control;
    if (settings.control == qa::ControlMode::stdio)
        control = std::make_unique<qa::StdioControl>(device, std::cin, std::cout, qa::frontend::coverOf);
    int code = 0;
    if (settings.headless)
        paced([&] {
            if (control) control->pump();
            device.frame();
            return !device.quitRequested();
        });
    else
        try {
            code = runWindow(device, settings, assets, control.get());
        } catch (const qa::frontend::WindowError& e) {
            std::cerr << "qagame: " << e.what() << '\n';
            code = 1;
        }
    device.shutdown();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    auto loaded = qa::loadSettings(argc, argv, qa::processEnvironment());
    // A request to stop is not always an error: code 0 prints its message to standard output, any
    // other code to standard error.
    if (auto* stop = std::get_if<qa::ExitRequest>(&loaded)) {
        (stop->code == 0 ? std::cout : std::cerr) << stop->message << '\n';
        return stop->code;
    }
    const auto& settings = std::get<qa::Settings>(loaded);
    // Answered before play(), so listing questions starts no server, device or window.
    if (settings.listQuestions) return qa::listQuestions(*settings.listQuestions, std::cout, std::cerr);
    // Catching here guarantees that the stack unwinds, so play()'s locals, the embedded server
    // among them, are destroyed before the process exits with 1.
    try {
        return play(settings);
    } catch (const std::exception& e) {
        std::cerr << "qagame: " << e.what() << '\n';
        return 1;
    }
}
