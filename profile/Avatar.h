#pragma once
// Showing avatar number n from a set of the twelve built-in pictures. A number outside them
// (only a damaged store can hold one) leaves the image as it is; the caller learns so.

#include "platform/core/Components.h"

#include <array>
#include <cstdint>

namespace qa {

inline bool showAvatar(Image& image, const std::array<PictureRef, 12>& pictures, std::int32_t number) {
    if (number < 0 || number >= static_cast<std::int32_t>(pictures.size())) return false;
    image.picture = pictures[static_cast<std::size_t>(number)];
    return true;
}

}  // namespace qa
