/*
 * Registers the tutorial's controller, page-turning operation and panel by name; the operation
 * looks the controller up on each call, not at registration.
 */
#include "tutorial/TutorialRegistry.h"

#include "app/InstanceOps.h"
#include "app/PanelOps.h"
#include "tutorial/TeachControl.h"

namespace qa {

void registerTutorial(Registry& registry) {
    registry.behaviour<TeachControl>("TeachControl");
    // The next arrow passes 1, the previous arrow 0.
    registry.operationWithInt("TeachControl.ChangePage",
                              [](int isAdd) { instanceOf<TeachControl>("TeachControl").ChangePage(isAdd != 0); });
    registerPanels(registry, {"TeachCanvas"});
}

}  // namespace qa
