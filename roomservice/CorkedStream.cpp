/*
 * Writes a WebSocket text frame's header into the caller's buffer; the returned view points into
 * it.
 */
#include "roomservice/CorkedStream.h"

namespace qa::roomd {

std::string_view textFrameHeader(std::size_t length, char (&out)[10]) {
    constexpr unsigned char kFinalText = 0x81;
    out[0] = static_cast<char>(kFinalText);
    if (length < 126) {
        out[1] = static_cast<char>(length);
        return {out, 2};
    }
    std::size_t lengthBytes = length <= 0xFFFF ? 2 : 8;
    out[1] = static_cast<char>(lengthBytes == 2 ? 126 : 127);
    for (std::size_t i = 0; i < lengthBytes; ++i) {
        // Most significant byte first: length 300 gives 126, then 1 and 44.
        out[1 + lengthBytes - i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return {out, 2 + lengthBytes};
}

}  // namespace qa::roomd
