/*
 * Turns pictures into SDL textures on first use and hands the same texture back on later frames.
 * The map is keyed by address, and the weak pointer stored beside each texture tells whether that
 * address still means the same picture. A failed attempt is stored as well, with a null texture,
 * so it is neither retried nor logged again while the picture lives. endFrame() sweeps out entries
 * whose picture is gone.
 */
#include "frontend/draw/PictureTextures.h"

#include "platform/core/Log.h"

#include <SDL_image.h>

namespace qa::frontend {
namespace {

// A format without an alpha channel needs no scan. Otherwise the pixels are converted to RGBA32,
// whose bytes lie in memory as R, G, B, A on any byte order, so byte 3 of a pixel is its alpha. A
// failed conversion counts as not opaque.
bool opaque(SDL_Surface* surface) {
    if (!SDL_ISPIXELFORMAT_ALPHA(surface->format->format)) return true;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    bool solid = true;
    for (int y = 0; y < rgba->h && solid; ++y) {
        // Rows are stepped by pitch because a surface may pad them beyond w * 4 bytes.
        auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w && solid; ++x) solid = row[x * 4 + 3] == 255;
    }
    SDL_FreeSurface(rgba);
    return solid;
}

}  // namespace

PictureTextures::~PictureTextures() {
    for (auto& [key, entry] : entries_)
        if (entry.made.texture) SDL_DestroyTexture(entry.made.texture);
}

PictureTexture PictureTextures::texture(const PictureRef& picture) {
    if (!picture) return {};
    auto it = entries_.find(picture.get());
    // The same address may now hold another picture: the old one was released.
    if (it != entries_.end() && it->second.picture.expired()) {
        if (it->second.made.texture) SDL_DestroyTexture(it->second.made.texture);
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) it = entries_.emplace(picture.get(), Entry{picture, make(*picture)}).first;
    return it->second.made;
}

PictureTexture PictureTextures::make(const Picture& picture) {
    SDL_Surface* surface = nullptr;
    if (!picture.file.empty()) {
        surface = IMG_Load(picture.file.c_str());
    } else if (picture.width > 0 && picture.height > 0 &&
               picture.rgba.size() ==
                   static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
        // This surface borrows the picture's pixels without copying them, so it must be freed
        // before the picture can go away.
        surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()), picture.width,
                                                     picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    }
    if (!surface) {
        log().error(
            "picture \"{}\" cannot be shown: {}", picture.id,
            picture.file.empty() ? std::string("its pixels do not match its size") : std::string(IMG_GetError()));
        return {};
    }
    PictureTexture made{SDL_CreateTextureFromSurface(renderer_, surface), opaque(surface)};
    SDL_FreeSurface(surface);
    if (!made.texture) {
        log().error("picture \"{}\" cannot be made a texture: {}", picture.id, SDL_GetError());
        return {};
    }
    SDL_SetTextureScaleMode(made.texture, SDL_ScaleModeLinear);
    return made;
}

void PictureTextures::endFrame() {
    // The sweep walks the whole map, so it runs on one call in 60.
    if (++frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.picture.expired()) {
            ++it;
            continue;
        }
        if (it->second.made.texture) SDL_DestroyTexture(it->second.made.texture);
        it = entries_.erase(it);
    }
}

}  // namespace qa::frontend
