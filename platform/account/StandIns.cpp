/*
 * Registers each service under its interface type; the objects keep references to the device's
 * io_context or scene, so none may be used once the device is gone.
 */
#include "platform/account/StandIns.h"

#include "platform/device/Device.h"

namespace qa {

void provideStandIns(Device& device, const Settings& settings) {
    auto userFile = device.options().dataDir / "account" / "user.json";
    device.provide<AccountService>(std::make_shared<StandInAccountService>(device.io(), userFile, settings.account));
    device.provide<ComplianceKit>(std::make_shared<StandInComplianceKit>(device.io(), settings.compliance));
    device.provide<MomentsPanel>(std::make_shared<StandInMomentsPanel>(device.scene()));
}

}  // namespace qa
