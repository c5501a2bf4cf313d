/*
 * Takes a downloaded body through a header check, SDL_image decoding and conversion to RGBA, then
 * copies the pixels into a Picture that owns them. A stage that fails returns at once with its
 * reason in the result, and the SDL surfaces free themselves on whichever path is taken. Nothing
 * is kept between calls, so the result depends on the arguments alone.
 */
#include "platform/download/Decode.h"

#include "platform/download/PictureHeader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

namespace qa {
namespace {

DownloadResult failure(std::string why) { return {true, nullptr, std::move(why)}; }

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

}  // namespace

DownloadResult decodePicture(const std::string& address, const std::string& bytes, int maxSide) {
    auto size = readPictureSize(bytes);
    if (!size) return failure("not a PNG, JPEG, GIF or BMP picture");
    if (size->width > maxSide || size->height > maxSide)
        return failure(std::string("the ") + size->format + " picture is " + sizeText(size->width, size->height) +
                       ", more than " + sizeText(maxSide, maxSide));

    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes IMG_Load_RW close the stream, whether decoding succeeds or not. The stream reads
    // straight out of `bytes` without copying them.
    Surface decoded(stream ? IMG_Load_RW(stream, 1) : nullptr, SDL_FreeSurface);
    if (!decoded) return failure(std::string("cannot decode the picture: ") + SDL_GetError());
    Surface rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    if (!rgba) return failure(std::string("cannot convert the picture: ") + SDL_GetError());
    // The header and the decoder may disagree about a crafted file; the decoder's word counts.
    if (rgba->w > maxSide || rgba->h > maxSide)
        return failure("the decoded picture is " + sizeText(rgba->w, rgba->h) + ", more than " +
                       sizeText(maxSide, maxSide));

    auto picture = std::make_shared<Picture>();
    picture->id = "download:" + address;
    picture->width = rgba->w;
    picture->height = rgba->h;
    const auto row = static_cast<std::size_t>(rgba->w) * 4;
    picture->rgba.resize(row * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba.get());
    // Copied row by row because SDL may pad its rows: a picture 3 wide needs 12 bytes a row, while
    // `pitch` may be larger. The Picture's rows are packed without gaps.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(picture->rgba.data() + row * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch, row);
    SDL_UnlockSurface(rgba.get());
    return {false, std::move(picture), {}};
}

}  // namespace qa
