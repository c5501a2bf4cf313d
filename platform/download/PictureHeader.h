#pragma once
// Reading a picture's size from the first bytes of its file, without decoding it: the
// downloader refuses over-large pictures before a decoder allocates anything for them.

#include <optional>
#include <string_view>

namespace qa {

struct PictureSize {
    const char* format;  // "PNG", "JPEG", "GIF" or "BMP"
    int width;
    int height;
};

// Nothing when `data` does not start like a PNG, JPEG, GIF or BMP file with a non-empty size.
std::optional<PictureSize> readPictureSize(std::string_view data);

}  // namespace qa
