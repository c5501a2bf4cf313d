/*
 * Registers ScreenControl under the name by which a scene attaches it.
 */
#include "screen/ScreenRegistry.h"

#include "platform/core/Registry.h"
#include "screen/ScreenControl.h"

namespace qa {

void registerScreen(Registry& registry) { registry.behaviour<ScreenControl>("ScreenControl"); }

}  // namespace qa
