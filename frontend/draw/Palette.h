#pragma once
// The colours of the front end's own widgets (input boxes, toggles, drop-downs, the window
// behind the layout). Scenes bring their own colours; these are the warm party-game tones they
// are meant to sit with: coral, peach and teal on a soft cream.

#include <SDL.h>

namespace qa::frontend::palette {

inline constexpr SDL_Color cream{255, 246, 236, 255};
inline constexpr SDL_Color bars{242, 227, 213, 255};
inline constexpr SDL_Color ink{61, 53, 80, 255};
inline constexpr SDL_Color coral{255, 111, 97, 255};
inline constexpr SDL_Color peach{255, 179, 138, 255};
inline constexpr SDL_Color teal{46, 196, 182, 255};
inline constexpr SDL_Color sunny{255, 209, 102, 255};
inline constexpr SDL_Color white{255, 255, 255, 255};
inline constexpr SDL_Color border{232, 216, 203, 255};
inline constexpr SDL_Color placeholder{176, 164, 154, 255};
inline constexpr SDL_Color highlight{255, 236, 222, 255};
inline constexpr SDL_Color shadow{90, 58, 42, 255};

}  // namespace qa::frontend::palette
