#pragma once
// GET /qr?text=TEXT&side=PIXELS: the QR code of TEXT as a PNG picture SIDE pixels square (300
// unless given). The page draws its invite panel's code from here, having no QR encoder of its
// own. The query is read like a form's (percent escapes, "+" for a blank); a text that is
// missing, empty or longer than kMaxQrText bytes, a broken escape or a side out of bounds is
// a 400 saying which. QrDrawings.h draws and answers it.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "roomservice/HttpRoutes.h"

namespace qa::roomd {

inline constexpr std::size_t kMaxQrText = 1024;
inline constexpr int kMinQrSide = 64;
inline constexpr int kMaxQrSide = 1024;

struct QrRequest {
    std::string text;
    int side = 300;
};

// What a /qr target asks for, or why it cannot be drawn (the 400's text).
std::variant<QrRequest, std::string> readQrRequest(std::string_view target);

}  // namespace qa::roomd
