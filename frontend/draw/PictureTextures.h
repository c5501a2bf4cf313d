#pragma once
// Textures of the scene's pictures, made the first time a picture is drawn: built-in pictures
// are decoded from their file with SDL2_image, received pictures are uploaded from their RGBA
// pixels. Keyed by the Picture itself; an entry whose picture has been released by the scene
// (a replaced download) is dropped. A picture that cannot be decoded is reported once and then
// drawn as a plain panel. Main thread; owns the textures.

#include "platform/core/Picture.h"

#include <SDL.h>

#include <cstdint>
#include <unordered_map>

namespace qa::frontend {

struct PictureTexture {
    SDL_Texture* texture = nullptr;  // nullptr when the picture cannot be shown
    bool opaque = false;             // no pixel is even partly transparent
};

class PictureTextures {
public:
    explicit PictureTextures(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~PictureTextures();
    PictureTextures(const PictureTextures&) = delete;
    PictureTextures& operator=(const PictureTextures&) = delete;

    PictureTexture texture(const PictureRef& picture);
    // Called once per drawn frame.
    void endFrame();

private:
    struct Entry {
        std::weak_ptr<const Picture> picture;
        PictureTexture made;
    };
    PictureTexture make(const Picture& picture);

    SDL_Renderer* renderer_;
    std::unordered_map<const Picture*, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace qa::frontend
