#include "frontend/draw/PictureTextures.h"

#include "platform/core/Log.h"

#include <SDL_image.h>

namespace qa::frontend {

PictureTextures::~PictureTextures() {
    for (auto& [key, entry] : entries_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

SDL_Texture* PictureTextures::texture(const PictureRef& picture) {
    if (!picture) return nullptr;
    auto it = entries_.find(picture.get());
    // The same address may now hold another picture: the old one was released.
    if (it != entries_.end() && it->second.picture.expired()) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) it = entries_.emplace(picture.get(), Entry{picture, make(*picture)}).first;
    return it->second.texture;
}

SDL_Texture* PictureTextures::make(const Picture& picture) {
    SDL_Surface* surface = nullptr;
    if (!picture.file.empty()) {
        surface = IMG_Load(picture.file.c_str());
    } else if (picture.width > 0 && picture.height > 0 &&
               picture.rgba.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
        surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()), picture.width,
                                                     picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    }
    if (!surface) {
        log().error("picture \"{}\" cannot be shown: {}", picture.id,
                    picture.file.empty() ? std::string("its pixels do not match its size") : std::string(IMG_GetError()));
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (!texture) {
        log().error("picture \"{}\" cannot be made a texture: {}", picture.id, SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

void PictureTextures::endFrame() {
    if (++frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.picture.expired()) {
            ++it;
            continue;
        }
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = entries_.erase(it);
    }
}

}  // namespace qa::frontend
