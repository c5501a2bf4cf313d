/*
 * Makes the room classes, their operations and their panels known to the registry by string:
 * behaviours by class name, operations by class and method name, panels by scene path. The
 * compiler checks the method pointers but not the strings, so renaming a method leaves its
 * operation name unchanged until the string is edited too.
 */
#include "rooms/RoomsRegistry.h"

#include "app/InstanceOps.h"
#include "app/MainControl.h"
#include "app/PanelOps.h"
#include "rooms/CreatRoom.h"
#include "rooms/EnterRoomControl.h"
#include "rooms/RoomControl.h"

namespace qa {

void registerRooms(Registry& registry) {
    registry.behaviour<CreatRoom>("CreatRoom");
    registry.behaviour<EnterRoomControl>("EnterRoomControl");
    registry.behaviour<RoomControl>("RoomControl");
    bindOp(registry, "CreatRoom", "ConfirmButtonDown", &CreatRoom::ConfirmButtonDown);
    bindOp(registry, "EnterRoomControl", "EnterRoomButtonDown", &EnterRoomControl::EnterRoomButtonDown);
    bindOp(registry, "RoomControl", "IsCanEditor", &RoomControl::IsCanEditor);
    bindOp(registry, "RoomControl", "ChangeRoomProps", &RoomControl::ChangeRoomProps);
    bindOp(registry, "RoomControl", "KickConfirmDown", &RoomControl::KickConfirmDown);
    bindOp(registry, "RoomControl", "MasterExitWarningShow", &RoomControl::MasterExitWarningShow);
    bindOp(registry, "RoomControl", "DismissScreens", &RoomControl::DismissScreens);
    bindOp(registry, "RoomControl", "NextOnScreen", &RoomControl::NextOnScreen);
    bindOp(registry, "RoomControl", "PreviousOnScreen", &RoomControl::PreviousOnScreen);
    // These operations belong to MainControl, which this function does not register as a
    // behaviour. ExitRoom and exitRoom differ only in the case of one letter and bind two separate
    // methods.
    bindOp(registry, "MainControl", "ExitRoom", &MainControl::ExitRoom);
    bindOp(registry, "MainControl", "exitRoom", &MainControl::exitRoom);
    bindOp(registry, "MainControl", "MasterExitRoom", &MainControl::MasterExitRoom);
    bindOp(registry, "MainControl", "GobackRoom", &MainControl::GobackRoom);
    // Paths start at a canvas name. The two dialogs are listed themselves along with their
    // warnings, while for RoomCanvas only panels beneath it are listed.
    registerPanels(registry,
                   {"CreatRoomCanvas", "CreatRoomCanvas/WarningCanvas", "EnterRoomCanvas", "EnterRoomCanvas/Warning",
                    "RoomCanvas/RoomEditorCanvas", "RoomCanvas/RoomEditorCanvas/Warning", "RoomCanvas/YouCanEditorRoom",
                    "RoomCanvas/KickRoomMasterWarning", "RoomCanvas/ExitWarning", "RoomCanvas/MasterExitWarning",
                    "RoomCanvas/KickWarning", "RoomCanvas/BigCard"});
}

}  // namespace qa
