/*
 * Binds the names that scene controls use, in the form "Class.Operation", to member functions of
 * MainControl and ConsentPanel, and registers the notice panels by scene path. No controller is
 * needed yet: a binding looks up the live instance when its control is used.
 */
#include "app/AppRegistry.h"

#include "app/ConsentPanel.h"
#include "app/InstanceOps.h"
#include "app/MainControl.h"
#include "app/PanelOps.h"

namespace qa {

void registerApp(Registry& registry) {
    registry.behaviour<MainControl>("MainControl");
    registry.behaviour<ConsentPanel>("ConsentPanel");
    // The binding keeps the class-name pointer, not a copy of the text, so pass a string literal.
    bindOp(registry, "ConsentPanel", "Confirm", &ConsentPanel::Confirm);
    bindOp(registry, "MainControl", "Opening", &MainControl::Opening);
    bindOp(registry, "MainControl", "Quit", &MainControl::Quit);
    bindOp(registry, "MainControl", "QuitAnyway", &MainControl::QuitAnyway);
    bindOp(registry, "MainControl", "RetryConnect", &MainControl::RetryConnect);
    bindOp(registry, "MainControl", "REconnection", &MainControl::REconnection);
    bindOp(registry, "MainControl", "EnterRoomCanvasShow", &MainControl::EnterRoomCanvasShow);
    bindOp(registry, "MainControl", "CreateRoomCanvasShow", &MainControl::CreateRoomCanvasShow);
    registerPanels(registry, {"Notices/Warning", "Notices/KickWarning", "Notices/CloseRoomWarning",
                              "Notices/ConnectSuccess", "Notices/antiWarning", "Notices/QuitWarning"});
}

}  // namespace qa
