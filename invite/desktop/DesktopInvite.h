#pragma once
// What the invitations need from the desktop: QR codes drawn here, and this machine's address
// on its network. The page has neither: it gets its QR codes from the room server.

#include "platform/core/Picture.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qa {

// A QR code of `text`, black on white with the standard quiet zone, `side` pixels square.
// Throws std::runtime_error when the text does not fit in a QR code of that size.
PictureRef qrPicture(std::string_view text, int side);
// The invitations' QR drawer on the desktop: qrPicture() at once, or null (logged) when the
// text does not fit.
void drawQrCode(const std::string& text, int side, std::function<void(PictureRef)> done);

// This machine's address on its network: the first IPv4 address of an interface that is up
// and not loopback, a private one (10/8, 172.16/12, 192.168/16) before others.
std::optional<std::string> machineNetworkAddress();

}  // namespace qa
