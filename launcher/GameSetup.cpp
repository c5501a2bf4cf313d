/*
 * Finds the assets folder and makes a Device ready to run the game. The folder search takes the
 * program path and environment values as arguments, and defaultAssetsFolder() supplies the real
 * ones. setupGameDevice() provides the services, fills a Registry, loads the scenes against it and
 * starts the device last. The assets folder it is given supplies the privacy page, the pictures
 * and the scene files.
 */
#include "launcher/GameSetup.h"

#include "app/Services.h"
#include "launcher/GameRegistry.h"
#include "platform/account/StandIns.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneLoader.h"
#include "platform/device/Device.h"
#include "platform/download/PictureDownloader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace qa {

namespace {
std::vector<std::filesystem::path> manifestFiles(const std::filesystem::path& scenes) {
    auto manifest = scenes / "manifest.json";
    std::ifstream in(manifest);
    if (!in) throw SceneError(manifest.string() + ": cannot be read");
    // With exceptions off, broken JSON comes back as a discarded value and ends in the same
    // SceneError as JSON of the wrong shape.
    nlohmann::json parsed = nlohmann::json::parse(in, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("files") || !parsed["files"].is_array())
        throw SceneError(manifest.string() + ": expected {\"files\": [\"start.json\", ...]}");
    std::vector<std::filesystem::path> files;
    for (auto& file : parsed["files"]) {
        if (!file.is_string()) throw SceneError(manifest.string() + ": every entry of \"files\" must be a file name");
        // The manifest's order is kept, and each name is taken relative to the scenes folder.
        files.push_back(scenes / file.get<std::string>());
    }
    return files;
}
}  // namespace

std::filesystem::path findAssetsFolder(const std::filesystem::path& program, const std::filesystem::path& sourceAssets,
                                       const char* dataHome, const char* home, const char* dataDirs) {
    // Two steps up from the program: /usr/bin/qagame gives /usr/share/qagame/assets. It is both a
    // candidate and the answer when nothing is found.
    const auto installed = program.parent_path().parent_path() / "share" / "qagame" / "assets";
    std::vector<std::filesystem::path> candidates{program.parent_path() / "assets", installed, sourceAssets};
    // A variable that is set but empty counts as unset. HOME is consulted only when there is no
    // data home.
    if (dataHome && *dataHome)
        candidates.push_back(std::filesystem::path(dataHome) / "qagame" / "assets");
    else if (home && *home)
        candidates.push_back(std::filesystem::path(home) / ".local" / "share" / "qagame" / "assets");
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    // Splits at colons and skips empty entries. "/a::/b" gives /a (0 to 2), nothing (3 to 3), then
    // /b, where the failed find is cut to the size 6; start becomes 7 and the loop ends.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start)
            candidates.push_back(std::filesystem::path(dirs.substr(start, end - start)) / "qagame" / "assets");
        start = end + 1;
    }
    // With an error code, a folder that cannot be examined counts as no match instead of throwing,
    // and the search goes on.
    std::error_code ignored;
    for (const auto& folder : candidates)
        if (std::filesystem::is_regular_file(folder / "scenes" / "manifest.json", ignored)) return folder;
    return installed;
}

std::filesystem::path defaultAssetsFolder() {
    std::error_code ignored;
    // The link names the running executable, wherever it was started from. A failed read gives an
    // empty path, not an exception.
    return findAssetsFolder(std::filesystem::read_symlink("/proc/self/exe", ignored), QA_SOURCE_ASSETS,
                            std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), std::getenv("XDG_DATA_DIRS"));
}

void setupGameDevice(Device& device, const Settings& settings, const GameDeviceParts& parts) {
    // The device gets its own copy, so the caller's settings need not outlive this call.
    device.provide<Settings>(std::make_shared<Settings>(settings));
    DownloadOptions downloads;
    downloads.caFile = settings.caFile;
    device.provide<PictureDownloader>(std::make_shared<PictureDownloader>(device.io(), downloads));
    device.provide<RoomClientFactory>(
        std::make_shared<RoomClientFactory>(RoomClientFactory{[](boost::asio::io_context& io, RoomClientSettings s) {
            return std::make_shared<RoomClient>(io, std::move(s));
        }}));
    // No privacy address set: the note the game ships is opened from the assets folder.
    auto browser = parts.browser ? parts.browser : [page = parts.assets / "privacy.html"](std::string_view address) {
        // Made absolute so that an assets folder given as a relative path still names the page in
        // full.
        return address.empty() ? openShippedPage(std::filesystem::absolute(page)) : openInBrowser(address);
    };
    device.provide<WebBrowser>(std::make_shared<WebBrowser>(WebBrowser{std::move(browser)}));
    if (parts.hostedPlayers)
        device.provide<HostedServer>(std::make_shared<HostedServer>(HostedServer{parts.hostedPlayers}));
    // The fallback has neither a server of its own nor a QR drawer, so the panel shows the
    // configured server's link as text only.
    device.provide<Invitations>(parts.invitations ? parts.invitations
                                                  : std::make_shared<Invitations>(std::nullopt, settings));
    provideStandIns(device, settings);
    // One catalog serves both the scene loader below and whoever asks the device for it later.
    auto pictures = std::make_shared<PictureCatalog>(parts.assets / "pictures");
    device.provide<PictureCatalog>(pictures);

    // Local to this function: it lasts through loading and start, and is gone once the function
    // returns.
    Registry registry;
    registerGame(registry);
    // A shared screen only watches: it has a scene of its own and none of the game's.
    auto scenes = settings.screenRoom ? std::vector<std::filesystem::path>{parts.assets / "scenes" / "screen.json"}
                                      : manifestFiles(parts.assets / "scenes");
    // Comes after all the provide calls and before the start, as the start wakes controllers that
    // may look those services up.
    loadScene(device.scene(), SceneSources{std::move(scenes), &registry, pictures.get()});
    device.start();
}

}  // namespace qa
