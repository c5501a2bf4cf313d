// qagame's page: the settings from the page's address, the device, the page window and the
// join link. The server is the page's own host and port unless the address says `server=`;
// `room=NAME` opens the join dialog with that name filled in once the consent gate is passed
// and the room service is connected; the player confirms it himself. `screen=ROOM` makes the
// page the room's shared screen (a television's browser) instead of a player's game.

#include "app/MainControl.h"
#include "frontend/web/PageWindow.h"
#include "invite/Invitations.h"
#include "launcher/GameSetup.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/device/Driver.h"
#include "platform/prefs/Prefs.h"
#include "platform/settings/Settings.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <iostream>

namespace {

// A value of the page's query, or the empty text; the caller frees the result.
// clang-format off
EM_JS(char*, qa_page_query, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
    const size = lengthBytesUTF8(value) + 1;
    const out = _malloc(size);
    stringToUTF8(value, out, size);
    return out;
});

// "http://host:port" or "https://host:port", the page's own server; the caller frees it.
EM_JS(char*, qa_page_origin, (), {
    const value = location.origin;
    const size = lengthBytesUTF8(value) + 1;
    const out = _malloc(size);
    stringToUTF8(value, out, size);
    return out;
});
// clang-format on

std::string taken(char* text) {
    std::string out(text);
    std::free(text);
    return out;
}

// Opens the join dialog for the link's room once the player could do it himself (connected,
// and the join button of the start screen not covered by the consent gate or another
// screen), then stays quiet. A player with no profile yet is asked for his name first: the
// profile editor opens, and the join dialog follows once it is closed.
class JoinLink {
public:
    JoinLink(qa::Device& device, qa::frontend::PageWindow& page, std::string room)
        : driver_(device), page_(page), room_(std::move(room)) {}

    void afterFrame() {
        if (room_.empty()) return;
        auto* main = qa::MainControl::_instance;
        if (!main || !main->isConnection) return;
        // Back on a kept seat (a reloaded page), the link has been followed already.
        if (main->RoomCanvas->shown()) {
            room_.clear();
            return;
        }
        if (!page_.reachable("StartCanvas/EnterRoomButton")) return;
        try {
            if (!askedName_ && !qa::Device::current().prefs().has("SavedName")) {
                askedName_ = true;
                driver_.tap("StartCanvas/ProfileButton");
                return;
            }
            driver_.tap("StartCanvas/EnterRoomButton");
            if (driver_.shown("EnterRoomCanvas/SearchEnter")) driver_.tap("EnterRoomCanvas/SearchEnter");
            driver_.type("EnterRoomCanvas/RoomName", room_);
        } catch (const qa::DriverError& e) {
            qa::log().info("the join link could not open the join dialog: {}", e.what());
        }
        room_.clear();
    }

private:
    qa::Driver driver_;
    qa::frontend::PageWindow& page_;
    std::string room_;
    bool askedName_ = false;
};

qa::Device* theDevice = nullptr;
qa::frontend::PageWindow* thePage = nullptr;

char* copied(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    return out;
}

}  // namespace

// For the page's tests: what the player sees of a scene object ("shown", "label" or "reachable").
// The caller frees the result.
extern "C" EMSCRIPTEN_KEEPALIVE char* qa_page_probe(const char* what, const char* path) {
    if (!theDevice || !thePage) return copied("");
    std::string kind = what;
    qa::Driver driver(*theDevice);
    try {
        if (kind == "shown") return copied(driver.shown(path) ? "true" : "false");
        if (kind == "reachable") return copied(thePage->reachable(path) ? "true" : "false");
        if (kind == "label") return copied(driver.label(path));
    } catch (const qa::DriverError& e) {
        return copied(std::string("error: ") + e.what());
    }
    return copied("");
}

int main() {
    std::string server = taken(qa_page_query("server"));
    const std::string origin = taken(qa_page_origin());
    // http://host to ws://host, https://host to wss://host.
    if (server.empty()) server = origin.compare(0, 4, "http") == 0 ? "ws" + origin.substr(4) : origin;
    std::vector<std::string> args{"qagame", "--server", server, "--data-dir", "/profile"};
    if (auto screen = taken(qa_page_query("screen")); !screen.empty()) args.insert(args.end(), {"--screen", screen});
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    auto loaded = qa::loadSettings(static_cast<int>(argv.size()), argv.data(),
                                   [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    if (auto* stop = std::get_if<qa::ExitRequest>(&loaded)) {
        qa::frontend::showPageFailure(stop->message);
        return 1;
    }
    const auto& settings = std::get<qa::Settings>(loaded);
    // The page lives until its tab closes: the device and the window are never torn down.
    auto* device =
        new qa::Device(qa::DeviceOptions{settings.dataDir, qa::DeviceClock::Mode::Wall, std::nullopt, true, "qagame"});
    qa::log().info("starting: {}", settings.describe());
    try {
        // The room server that served the page draws the invite panel's QR codes: a page has
        // no QR encoder of its own.
        auto invitations = std::make_shared<qa::Invitations>(std::nullopt, settings, qa::qrCodesFromServer(origin));
        qa::setupGameDevice(*device, settings, qa::GameDeviceParts{"/assets", {}, {}, invitations});
    } catch (const std::exception& e) {
        qa::frontend::showPageFailure(std::string("the scene cannot be loaded: ") + e.what());
        return 1;
    }
    auto* page = new qa::frontend::PageWindow(*device);
    theDevice = device;
    thePage = page;
    auto* link = new JoinLink(*device, *page, taken(qa_page_query("room")));
    page->run([link] { link->afterFrame(); });
    return 0;
}
