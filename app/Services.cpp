/*
 * Looks services up on the current device at each call and caches nothing between calls.
 */
#include "app/Services.h"

#include "platform/core/SceneLoader.h"
#include "platform/device/Device.h"

#include <fmt/format.h>

namespace qa {

const Settings& gameSettings() { return Device::current().service<Settings>(); }

std::array<PictureRef, 12> avatarPictures() {
    const auto& catalog = Device::current().service<PictureCatalog>();
    std::array<PictureRef, 12> pictures;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto id = fmt::format("avatar/{:02}", i);
        pictures[i] = catalog.find(id);
        // One empty reference abandons the whole array, so a caller gets twelve usable pictures or
        // an exception.
        if (!pictures[i]) throw SceneError("missing picture \"" + id + "\" in the picture catalog");
    }
    return pictures;
}

}  // namespace qa
