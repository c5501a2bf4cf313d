/*
 * Supplies two independent helpers that the launcher hands to Invitations as callbacks. One
 * expands a grey QR image into an RGBA picture and turns a drawing failure into null; the other
 * walks the system's list of network interfaces and settles on one IPv4 address.
 */
#include "invite/desktop/DesktopInvite.h"

#include "platform/core/Log.h"
#include "platform/qrcode/QrCode.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace qa {

namespace {

bool isPrivate(std::uint32_t address) {
    // Expects host byte order. The second range runs from 0xAC10 to 0xAC1F in the top 16 bits, so
    // its top 12 bits are 0xAC1.
    return (address >> 24) == 10 || (address >> 20) == 0xAC1 || (address >> 16) == 0xC0A8;
}

}  // namespace

PictureRef qrPicture(std::string_view text, int side) {
    const QrImage image = qrImage(text, side);
    auto picture = std::make_shared<Picture>();
    picture->id = "qr:" + std::string(text);
    picture->width = picture->height = side;
    picture->rgba.resize(image.gray.size() * 4);
    for (std::size_t i = 0; i < image.gray.size(); ++i) {
        // Grey byte i fills red, green and blue from offset i * 4; the fourth byte is opaque
        // alpha.
        std::fill_n(picture->rgba.begin() + static_cast<std::ptrdiff_t>(i * 4), 3, image.gray[i]);
        picture->rgba[i * 4 + 3] = 255;
    }
    return picture;
}

void drawQrCode(const std::string& text, int side, std::function<void(PictureRef)> done) {
    PictureRef code;
    try {
        code = qrPicture(text, side);
    } catch (const std::runtime_error& e) {
        log().error("no QR code of the join link: {}", e.what());
    }
    // Outside the try, so an exception thrown by the callback is not logged as a drawing failure.
    done(std::move(code));
}

std::optional<std::string> machineNetworkAddress() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return std::nullopt;
    std::optional<std::string> found;
    bool foundPrivate = false;
    for (ifaddrs* i = all; i != nullptr && !foundPrivate; i = i->ifa_next) {
        // An interface may have no address at all, so the null test comes first.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        in_addr address{};
        std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, sizeof address);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        foundPrivate = isPrivate(ntohl(address.s_addr));
        // The first address is kept as a fallback until a private one replaces it and ends the
        // loop.
        if (!found || foundPrivate) found = text;
    }
    freeifaddrs(all);
    return found;
}

}  // namespace qa
