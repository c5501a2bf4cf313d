// The shared screens watching the room: the header's mark, and the master's control that
// sends them away (RoomControl).

#include "app/MainControl.h"
#include "app/ServiceCall.h"
#include "platform/core/SceneObject.h"
#include "platform/roomclient/RoomClient.h"
#include "rooms/RoomControl.h"

#include <string>
#include <vector>

namespace qa {

void RoomControl::showWatchingScreens() {
    const auto& main = *MainControl::_instance;
    const Room* room = main.client ? main.client->currentRoom() : nullptr;
    // Without a client or room the count is 0, which hides both controls; the button's test below
    // relies on this, since screens > 0 implies a non-null room.
    const std::size_t screens = room ? room->watchers.size() : 0;
    ScreenMark->setShown(screens > 0);
    DismissScreenButton->setShown(screens > 0 && room->ownPlayerIsMaster());
    // 3 watchers give "3块大屏幕在看"; a single one gets the text without a number.
    ScreenMarkText->text = screens > 1 ? std::to_string(screens) + "块大屏幕在看" : "大屏幕在看";
    showScreenSteps();
}

Task RoomControl::DismissScreens() {
    auto c = MainControl::_instance->client;
    const Room* room = c ? c->currentRoom() : nullptr;
    if (!room || !room->ownPlayerIsMaster()) co_return;
    // Ids are copied first: the watcher list may change during each co_await, which could
    // invalidate a loop over it.
    std::vector<std::int32_t> ids;
    for (const auto& watcher : room->watchers) ids.push_back(watcher.id);
    for (std::int32_t id : ids) co_await logged(c->dismissWatcher(id));
}

}  // namespace qa
