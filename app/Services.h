#pragma once
// What the game's controllers reach through their device besides its own parts: the run's
// settings, the room-client maker, the system browser and the built-in avatar pictures.
// setupGameDevice provides them; tests provide their own makers to reach the edges (a client
// on a loopback server, a browser that only records). Main thread of the device.

#include "platform/core/Picture.h"
#include "platform/roomclient/RoomClient.h"
#include "platform/settings/Settings.h"
#include "platform/system/Browser.h"

#include <boost/asio/io_context.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string_view>

namespace qa {

struct RoomClientFactory {
    std::function<std::shared_ptr<RoomClient>(boost::asio::io_context&, RoomClientSettings)> make;
};

struct WebBrowser {
    std::function<BrowserOpen(std::string_view address)> open;
};

// The room server this game runs inside itself, when it runs one: quitting drops everybody
// in its rooms.
struct HostedServer {
    std::function<std::size_t()> playersInRooms;
};

// The settings of the device whose thread this is.
const Settings& gameSettings();

// The twelve built-in avatars "avatar/00" to "avatar/11" from the device's picture catalog;
// entry 0 is the stand-by picture shown until an account picture arrives. A missing one is a
// SceneError naming it.
std::array<PictureRef, 12> avatarPictures();

}  // namespace qa
