/*
 * Makes the profile editor and the collection progress reachable by name: it registers the
 * behaviour class, binds its operations and MainControl's ChangeCollection, and lists the editor's
 * canvas and tip as panels.
 */
#include "profile/ProfileRegistry.h"

#include "app/InstanceOps.h"
#include "app/MainControl.h"
#include "app/PanelOps.h"
#include "profile/PersonalInformation.h"

namespace qa {

void registerProfile(Registry& registry) {
    registry.behaviour<PersonalInformation>("PersonalInformation");
    bindOp(registry, "MainControl", "ChangeCollection", &MainControl::ChangeCollection);
    bindOp(registry, "PersonalInformation", "ChangePersonalInformation",
           &PersonalInformation::ChangePersonalInformation);
    // These operations take an integer: the arrow's direction, or the sex code.
    bindOpWithInt(registry, "PersonalInformation", "ArrowButtonDown", &PersonalInformation::ArrowButtonDown);
    bindOpWithInt(registry, "PersonalInformation", "SexToggleButtonDown", &PersonalInformation::SexToggleButtonDown);
    bindOp(registry, "PersonalInformation", "Post", &PersonalInformation::Post);
    registerPanels(registry, {"ChangePersonalInformationCanvas", "ChangePersonalInformationCanvas/TipCanvas"});
}

}  // namespace qa
