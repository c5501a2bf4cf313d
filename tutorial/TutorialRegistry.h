#pragma once

namespace qa {

class Registry;

// The six-page tutorial and its arrows.
void registerTutorial(Registry& registry);

}  // namespace qa
