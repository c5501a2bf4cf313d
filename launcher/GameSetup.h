#pragma once
// Setting up one game device, the same way for the game and for its tests: the services the
// controllers reach through the device (the settings, the picture downloader, the room-client
// maker, the system browser, the platform stand-ins and the built-in pictures), then every
// scene of the manifest with the game's registry, then the device's start (the controllers
// wake up). Runs on the device's thread, before its first frame. A fault in the scenes stops
// the set-up with a SceneError naming the file and the path.

#include "invite/Invitations.h"
#include "platform/system/Browser.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace qa {

class Device;
struct Settings;

struct GameDeviceParts {
    std::filesystem::path assets;  // holds scenes/manifest.json, pictures/ and privacy.html
    // How the privacy note reaches the system browser (an empty address means the shipped
    // note); empty: openInBrowser, or openShippedPage for the shipped note.
    std::function<BrowserOpen(std::string_view address)> browser;
    // The players in the rooms of the server this game runs itself; empty when it runs none.
    std::function<std::size_t()> hostedPlayers = nullptr;
    // The join links of the invite panel; empty: links to the configured server.
    std::shared_ptr<Invitations> invitations = nullptr;
};

// The game's assets folder for the running program: findAssetsFolder() with this build's
// source assets and the process's environment.
std::filesystem::path defaultAssetsFolder();
// The first folder holding scenes/manifest.json of: `program`'s own folder's assets/, the
// installed one beside it (PREFIX/share/qagame/assets for PREFIX/bin/qagame), the source tree's
// `sourceAssets` (a program run from its build), then qagame/assets in the XDG data folders
// (`dataHome`, else HOME's .local/share; then each of `dataDirs`, else /usr/local/share and
// /usr/share). None: the installed one, which the scene loader then reports missing.
std::filesystem::path findAssetsFolder(const std::filesystem::path& program, const std::filesystem::path& sourceAssets,
                                       const char* dataHome, const char* home, const char* dataDirs);

void setupGameDevice(Device& device, const Settings& settings, const GameDeviceParts& parts);

}  // namespace qa
