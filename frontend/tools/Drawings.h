#pragma once
// The game's own pictures and sounds, drawn and synthesised from code so that they can be
// made again and changed in one place.

#include <filesystem>

namespace qa::tools {

// pictures/avatar/00.png .. 11.png, 256x256: 00 a neutral stand-by silhouette, the others
// friendly animal faces, each on its own colour.
bool makeAvatars(const std::filesystem::path& pictures);
// pictures/ui/: crown, card, background, ready.
bool makeUiPictures(const std::filesystem::path& pictures);
// web/icon-192.png and web/icon-512.png: the page's icon on a phone's home screen.
bool makeWebIcons(const std::filesystem::path& web);
// sounds/open.mp3 (a bright reveal chime) and sounds/warning.mp3 (a two-tone alert).
bool makeSounds(const std::filesystem::path& sounds);

}  // namespace qa::tools
