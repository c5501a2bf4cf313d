#include "app/LoginRegistry.h"

#include "app/InstanceOps.h"
#include "app/MainControl.h"
#include "platform/device/Device.h"

namespace qa {

void registerLogin(Registry& registry) {
    bindOp(registry, "MainControl", "PlatformLogin", &MainControl::PlatformLogin);
    bindOp(registry, "MainControl", "OpenFor", &MainControl::OpenFor);
    // The compliance notice's confirm control: the scene closes the notice, then confirms, so a
    // passed check just closes it and a failed one quits.
    registry.operation("Confirm:Notices/antiWarning", [] {
        Device::current().scene().require("Notices/antiWarning").setShown(false);
        instanceOf<MainControl>("MainControl").AntiIsSuccess();
    });
}

}  // namespace qa
