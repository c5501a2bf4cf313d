/*
 * Feeds hand-built header bytes to the picture size reader and checks the format name, width and
 * height, or that nothing is returned. The builders stop soon after the size fields, so the reader
 * has to manage without pixel data.
 */
#include "platform/download/PictureHeader.h"

#include "HeaderBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace qa {
namespace {

using namespace std::string_literals;
using namespace test;

// The pixel offset 54 is the 14-byte file header plus the 40-byte info header. The casts keep the
// bits of negative sizes: -20 is written as EC FF FF FF.
std::string bmpHeader(std::int32_t w, std::int32_t h) {
    return "BM"s + le32(0) + le32(0) + le32(54) + le32(40) + le32(static_cast<std::uint32_t>(w)) +
           le32(static_cast<std::uint32_t>(h)) + le16(1) + le16(32);
}
// SOI, an APP0 segment, fill bytes, then a baseline or progressive frame header.
std::string jpegHeader(std::uint32_t w, std::uint32_t h, char frame = '\xC0') {
    // Segment lengths include their own two bytes: 2 + 14 = 16 for APP0. The frame announces 17
    // bytes but ends after the component count, and it stores height before width.
    return "\xFF\xD8"s + "\xFF\xE0"s + be16(16) + "JFIF\0\x01\x01\0\0\x01\0\x01\0\0"s + "\xFF\xFF\xFF"s + frame +
           be16(17) + "\x08"s + be16(h) + be16(w) + "\x03"s;
}

TEST(ReadPictureSize, ReadsTheSizeOfEachFormatFromItsHeader) {
    struct Case {
        int line;
        std::string bytes;
        const char* format;  // null: unreadable
        int width, height;
    };
    // The PNG cut to 20 bytes ends right after the width. The 4096x16 one is readable, as no size
    // limit applies here. A BMP height of 0x80000000 is refused because its negation does not fit
    // in 32 bits.
    const Case cases[] = {
        {__LINE__, pngHeader(3, 2), "PNG", 3, 2},
        {__LINE__, pngHeader(4096, 16), "PNG", 4096, 16},
        {__LINE__, jpegHeader(640, 480), "JPEG", 640, 480},
        {__LINE__, jpegHeader(100, 50, '\xC2'), "JPEG", 100, 50},
        {__LINE__, "GIF89a"s + le16(300) + le16(200) + "\0\0\0"s, "GIF", 300, 200},
        {__LINE__, "GIF87a"s + le16(1) + le16(1), "GIF", 1, 1},
        {__LINE__, bmpHeader(10, 20), "BMP", 10, 20},
        {__LINE__, bmpHeader(10, -20), "BMP", 10, 20},  // stored top-down
        {__LINE__, "BM"s + le32(0) + le32(0) + le32(26) + le32(12) + le16(7) + le16(9), "BMP", 7, 9},
        {__LINE__, pngHeader(3, 2).substr(0, 20), nullptr, 0, 0},                    // cut short
        {__LINE__, pngHeader(0, 2), nullptr, 0, 0},                                  // empty
        {__LINE__, "\xFF\xD8\xFF\xDA"s + be16(8) + "\0\0\0\0\0\0"s, nullptr, 0, 0},  // data before a frame
        {__LINE__, "\xFF\xD8\xFF\xE0"s + be16(60000) + "JFIF"s, nullptr, 0, 0},      // segment runs past the end
        {__LINE__, "\xFF\xD8\xFF\xE0\x00\x01"s, nullptr, 0, 0},                      // impossible length
        {__LINE__, bmpHeader(-5, 5), nullptr, 0, 0},
        {__LINE__, bmpHeader(5, static_cast<std::int32_t>(0x80000000u)), nullptr, 0, 0},
        {__LINE__, "<html>404</html>", nullptr, 0, 0},
        {__LINE__, "", nullptr, 0, 0},
        {__LINE__, "RIFF\0\0\0\0WEBPVP8 "s, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        auto size = readPictureSize(c.bytes);
        if (!c.format) {
            // The message is evaluated only when the check fails, which is when size holds a value
            // to dereference.
            EXPECT_FALSE(size) << size->format << " " << size->width << "x" << size->height;
            continue;
        }
        ASSERT_TRUE(size);
        EXPECT_STREQ(size->format, c.format);
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
    }
}

}  // namespace
}  // namespace qa
