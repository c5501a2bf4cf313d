#pragma once
// The colours of the front end's own widgets (input boxes, toggles, drop-downs, the window
// behind the layout). Scenes bring their own colours; these are the warm party-game tones they
// are meant to sit with: coral, peach and teal on a soft cream.

#include "platform/core/Components.h"

namespace qa::frontend::palette {

inline constexpr Color cream{255, 246, 236, 255};
inline constexpr Color bars{242, 227, 213, 255};
inline constexpr Color ink{61, 53, 80, 255};
inline constexpr Color coral{255, 111, 97, 255};
inline constexpr Color peach{255, 179, 138, 255};
inline constexpr Color teal{46, 196, 182, 255};
inline constexpr Color sunny{255, 209, 102, 255};
inline constexpr Color white{255, 255, 255, 255};
inline constexpr Color border{232, 216, 203, 255};
inline constexpr Color placeholder{176, 164, 154, 255};
inline constexpr Color highlight{255, 236, 222, 255};
inline constexpr Color selection{46, 196, 182, 80};
inline constexpr Color shadow{90, 58, 42, 255};

}  // namespace qa::frontend::palette
