#pragma once
// Hand-written picture headers for the tests: exact sizes, no encoder needed.

#include <cstdint>
#include <string>

namespace qa::test {

inline std::string be16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v); }
inline std::string le16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string le32(std::uint32_t v) { return le16(v) + le16(v >> 16); }

// Signature and IHDR chunk of a PNG of the given size (the checksum is not checked by anyone).
inline std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    using namespace std::string_literals;
    return "\x89PNG\r\n\x1a\n"s + be32(13) + "IHDR" + be32(width) + be32(height) + "\x08\x06\x00\x00\x00"s + be32(0);
}

}  // namespace qa::test
