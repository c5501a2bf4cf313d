/*
 * Turns text into a QR picture and the picture into PNG bytes, both held in memory. The text is
 * encoded into a grid of modules, qrImage scales that grid up into grey pixels, and pngFile
 * compresses those pixels. Failures inside encoding come back as a null code, which qrImage turns
 * into its exception.
 */
#include "platform/qrcode/QrCode.h"

#include <png.h>
#include <qrencode.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qa {

namespace {

using Code = std::unique_ptr<QRcode, void (*)(QRcode*)>;

// Readers guess the character set of bytes that are not ASCII (often wrongly, as Shift JIS),
// so such a text says that it is UTF-8.
Code encoded(std::string_view text) {
    // Version 0 lets the library pick the smallest symbol that holds the text.
    std::unique_ptr<QRinput, void (*)(QRinput*)> input(QRinput_new2(0, QR_ECLEVEL_M), QRinput_free);
    constexpr unsigned int utf8Eci = 26;
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The ECI header has to precede the bytes it describes.
    if (!input || (!ascii && QRinput_appendECIheader(input.get(), utf8Eci) != 0) ||
        QRinput_append(input.get(), QR_MODE_8, static_cast<int>(text.size()), bytes) != 0)
        return Code(nullptr, QRcode_free);
    return Code(QRcode_encodeInput(input.get()), QRcode_free);
}

}  // namespace

QrImage qrImage(std::string_view text, int side) {
    Code code = encoded(text);
    constexpr int quietZone = 4;  // modules of white around the code, as readers expect
    // Passing this check guarantees a scale of at least 1 below.
    if (!code || code->width + 2 * quietZone > side)
        throw std::runtime_error(fmt::format("a QR code of {} bytes does not fit in {} pixels", text.size(), side));
    const int modules = code->width;
    // Rounds down to whole pixels: 25 modules in 200 pixels give 200 / 33 = 6, and offset (200 -
    // 150) / 2 = 25.
    const int scale = side / (modules + 2 * quietZone);
    const int offset = (side - scale * modules) / 2;
    QrImage image;
    image.side = side;
    image.gray.assign(static_cast<std::size_t>(side) * side, 255);
    for (int y = 0; y < modules * scale; ++y) {
        for (int x = 0; x < modules * scale; ++x) {
            // Only the lowest bit holds the module's colour.
            if (code->data[(y / scale) * modules + x / scale] & 1)
                image.gray[static_cast<std::size_t>(y + offset) * side + (x + offset)] = 0;
        }
    }
    return image;
}

std::string pngFile(const QrImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png.height = static_cast<png_uint_32>(image.side);
    png.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // A first pass only measures; row stride 0 means tightly packed rows, as qrImage fills them.
    if (!png_image_write_get_memory_size(png, size, 0, image.gray.data(), 0, nullptr))
        throw std::runtime_error(std::string("the PNG file cannot be written: ") + png.message);
    std::string file(size, '\0');
    if (!png_image_write_to_memory(&png, file.data(), &size, 0, image.gray.data(), 0, nullptr))
        throw std::runtime_error(std::string("the PNG file cannot be written: ") + png.message);
    file.resize(size);
    return file;
}

}  // namespace qa
