/*
 * Ties the consent panel to the stored "Private" value: any value but 1 shows it, and Confirm has
 * MainControl::OK store 1 before hiding it, so MainControl must exist by then.
 */
#include "app/ConsentPanel.h"

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"

namespace qa {

void ConsentPanel::onCreated() {
    _instance = this;
    object().setShown(Device::current().prefs().getInt("Private") != 1);
}

void ConsentPanel::onDestroyed() {
    if (_instance == this) _instance = nullptr;
}

void ConsentPanel::Confirm() {
    MainControl::_instance->OK();
    object().setShown(false);
}

}  // namespace qa
