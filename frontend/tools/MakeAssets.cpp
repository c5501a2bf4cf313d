// qa_make_assets <assets folder>: draws the game's own pictures and synthesises its sounds.
// Run by hand when a drawing changes; its output is committed, the normal build never runs it.
#include "Drawings.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qa_make_assets <assets folder>\n");
        return 2;
    }
    std::filesystem::path assets = argv[1];
    if (IMG_Init(IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "qa_make_assets: PNG writing is not available: %s\n", IMG_GetError());
        return 1;
    }
    bool ok = qa::tools::makeAvatars(assets / "pictures");
    ok = qa::tools::makeUiPictures(assets / "pictures") && ok;
    ok = qa::tools::makeWebIcons(assets / "web") && ok;
    ok = qa::tools::makeSounds(assets / "sounds") && ok;
    IMG_Quit();
    if (!ok) std::fprintf(stderr, "qa_make_assets: some files could not be written under %s\n", assets.c_str());
    return ok ? 0 : 1;
}
