/*
 * Makes both operations of a path with one factory closure, which fixes the flag now and leaves
 * the scene lookup to the action it returns.
 */
#include "app/PanelOps.h"

#include "platform/core/Registry.h"
#include "platform/device/Device.h"

#include <string>

namespace qa {

void registerPanels(Registry& registry, std::initializer_list<std::string_view> paths) {
    for (auto path : paths) {
        // An action can run after the caller's string_view has expired, so it carries its own
        // copy.
        auto setShown = [p = std::string(path)](bool shown) {
            return [p, shown] { Device::current().scene().require(p).setShown(shown); };
        };
        registry.operation("Show:" + std::string(path), setShown(true));
        registry.operation("Hide:" + std::string(path), setShown(false));
    }
}

}  // namespace qa
