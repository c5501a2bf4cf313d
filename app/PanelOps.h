#pragma once
// The scene's own wiring for controls that only show or hide a panel (a dialog's close button,
// the control that opens a confirmation): "Show:<path>" and "Hide:<path>" for each path
// registered. The path is resolved when the control is used, on the device whose scene it is.

#include <initializer_list>
#include <string_view>

namespace qa {

class Registry;

void registerPanels(Registry& registry, std::initializer_list<std::string_view> paths);

}  // namespace qa
