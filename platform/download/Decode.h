#pragma once
// Turning downloaded bytes into a Picture: the size is read from the header and checked before
// SDL2_image decodes anything; the pixels come out as RGBA, 4 bytes per pixel, row after row.

#include "platform/download/PictureDownloader.h"

#include <string>

namespace qa {

DownloadResult decodePicture(const std::string& address, const std::string& bytes, int maxSide);

}  // namespace qa
