/*
 * Finds a picture's format and size by trying one small parser per format on the leading bytes.
 * PNG, GIF and BMP keep the size at fixed offsets, while JPEG needs a walk through its segments.
 * The parsers read through `Bytes` and pass what they find to `sized`, which settles whether the
 * numbers are usable.
 */
#include "platform/download/PictureHeader.h"

#include <cstdint>
#include <limits>

namespace qa {
namespace {

// Bounds-checked little views over the bytes; any read past the end makes the header unreadable.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    // `end` is one past the last byte wanted. The readers below do not check it themselves, so
    // has(24) must hold before be32(20), which touches bytes 20 to 23.
    bool has(std::size_t end) const { return end <= data_.size(); }
    // Without the cast a byte such as 0xFF could be sign-extended to 0xFFFFFFFF and spoil the
    // shifts built on it.
    std::uint32_t u8(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }
    std::uint32_t be16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
    std::uint32_t be32(std::size_t at) const { return be16(at) << 16 | be16(at + 2); }
    std::uint32_t le16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    std::uint32_t le32(std::size_t at) const { return le16(at) | le16(at + 2) << 16; }
    bool startsWith(std::string_view prefix) const { return data_.starts_with(prefix); }

private:
    std::string_view data_;
};

// Takes 64-bit values so that an unsigned 32-bit field arrives unwrapped: a PNG width of
// 0x80000000 is seen as 2147483648 and refused, not turned into a negative int.
std::optional<PictureSize> sized(const char* format, std::int64_t width, std::int64_t height) {
    constexpr std::int64_t most = std::numeric_limits<int>::max();
    if (width <= 0 || height <= 0 || width > most || height > most) return std::nullopt;
    return PictureSize{format, static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PictureSize> png(const Bytes& b) {
    if (!b.has(24) || !b.startsWith("\x89PNG\r\n\x1a\n") || b.be32(12) != 0x49484452 /* IHDR */) return std::nullopt;
    return sized("PNG", b.be32(16), b.be32(20));
}

std::optional<PictureSize> gif(const Bytes& b) {
    if (!b.has(10) || !(b.startsWith("GIF87a") || b.startsWith("GIF89a"))) return std::nullopt;
    return sized("GIF", b.le16(6), b.le16(8));
}

std::optional<PictureSize> bmp(const Bytes& b) {
    if (!b.has(18) || !b.startsWith("BM")) return std::nullopt;
    std::uint32_t infoSize = b.le32(14);
    if (infoSize == 12 && b.has(22)) return sized("BMP", b.le16(18), b.le16(20));  // the old OS/2 header
    if (infoSize < 40 || !b.has(26)) return std::nullopt;
    std::int64_t width = static_cast<std::int32_t>(b.le32(18));
    std::int64_t height = static_cast<std::int32_t>(b.le32(22));
    // Negated in 64 bits, since -2147483648 has no positive int; it becomes 2147483648, which
    // `sized` refuses.
    return sized("BMP", width, height < 0 ? -height : height);  // negative: stored top-down
}

// The three excluded markers lie inside the range but carry no picture size: 0xC4 and 0xCC define
// coding tables and 0xC8 is reserved.
bool isStartOfFrame(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// These markers have no length field after them, so the walk must not read one.
bool standsAlone(std::uint32_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

// Walks the segments up to the first start-of-frame, which holds the size.
std::optional<PictureSize> jpeg(const Bytes& b) {
    if (!b.has(3) || b.be16(0) != 0xFFD8) return std::nullopt;
    std::size_t at = 2;
    while (b.has(at + 2)) {
        if (b.u8(at) != 0xFF) return std::nullopt;
        std::uint32_t marker = b.u8(at + 1);
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        at += 2;
        if (standsAlone(marker)) continue;
        if (marker == 0xD9 || marker == 0xDA || !b.has(at + 2)) return std::nullopt;  // no frame before the data
        std::uint32_t length = b.be16(at);
        if (length < 2) return std::nullopt;
        if (isStartOfFrame(marker)) {
            if (!b.has(at + 7)) return std::nullopt;
            // `at` is on the length field here: two bytes of length, one of sample precision, then
            // height before width. Bytes 00 11 08 01 E0 02 80 give 640x480.
            return sized("JPEG", b.be16(at + 5), b.be16(at + 3));
        }
        // The length counts its own two bytes, so 00 10 moves 16 bytes on, right to the next
        // marker.
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureSize> readPictureSize(std::string_view data) {
    Bytes b(data);
    for (auto reader : {png, jpeg, gif, bmp})
        if (auto size = reader(b)) return size;
    return std::nullopt;
}

}  // namespace qa
