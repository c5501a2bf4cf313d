#pragma once
// A picture the scene can show: a built-in asset (decoded lazily by the front end from its
// file) or pixels received at run time (a downloaded account picture). Pictures are shared and
// immutable once made; the scene holds them by shared_ptr so a download replacing one never
// frees a picture that is still drawn.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qa {

struct Picture {
    std::string id;    // asset id ("avatar/3") or "download:<address>"
    std::string file;  // asset file to decode, empty for received pixels
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width*height*4 bytes when received at run time
};

using PictureRef = std::shared_ptr<const Picture>;

}  // namespace qa
