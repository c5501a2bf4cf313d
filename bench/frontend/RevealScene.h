#pragma once
// The game's busiest screen, as the benchmarks of the desktop window and of the page draw it:
// six players seated through the room screen's own card code, a question revealed and the
// reveal view open with six name buttons. Needs a device set up with the game's scenes.

#include "platform/core/Scene.h"

#include <string>

namespace qa::bench {

extern const char* const revealNames[6];
extern const char* const revealAnswers[6];

void openReveal(Scene& scene);

}  // namespace qa::bench
