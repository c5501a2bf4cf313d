/*
 * Registers the names by which scene files reach the invite panel: its behaviour, the three
 * operations its controls can call, and the canvas it lives on.
 */
#include "invite/InviteRegistry.h"

#include "app/InstanceOps.h"
#include "app/PanelOps.h"
#include "invite/InviteControl.h"

namespace qa {

void registerInvite(Registry& registry) {
    registry.behaviour<InviteControl>("InviteControl");
    bindOp(registry, "InviteControl", "Open", &InviteControl::Open);
    bindOp(registry, "InviteControl", "SwitchLink", &InviteControl::SwitchLink);
    bindOp(registry, "InviteControl", "AllowNetwork", &InviteControl::AllowNetwork);
    registerPanels(registry, {"RoomCanvas/InviteCanvas"});
}

}  // namespace qa
