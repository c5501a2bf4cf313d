#pragma once
// Registers the invite panel's controller, its operations and its panel.

namespace qa {

class Registry;

void registerInvite(Registry& registry);

}  // namespace qa
