#pragma once
// QR codes drawn with libqrencode: black modules on white with the standard quiet zone of four
// modules, each module a square of whole pixels, the code centred in its square picture. The
// desktop's invite panel shows them, and the room server hands them to the page as PNG files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qa {

struct QrImage {
    int side = 0;
    std::vector<std::uint8_t> gray;  // side x side, row after row: 0 black, 255 white
};

// The QR code of `text` (its bytes as they are, error correction level M), `side` pixels square.
// Throws std::runtime_error when the text does not fit in a QR code of that size.
QrImage qrImage(std::string_view text, int side);

// The picture as the bytes of a greyscale PNG file.
std::string pngFile(const QrImage& image);

}  // namespace qa
