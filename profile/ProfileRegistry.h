#pragma once

namespace qa {

class Registry;

// The profile editor and the collection progress control.
void registerProfile(Registry& registry);

}  // namespace qa
