#include "invite/desktop/DesktopInvite.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <qrencode.h>

#include <fmt/format.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace qa {

namespace {

bool isPrivate(std::uint32_t address) {
    return (address >> 24) == 10 || (address >> 20) == 0xAC1 || (address >> 16) == 0xC0A8;
}

}  // namespace

PictureRef qrPicture(std::string_view text, int side) {
    const std::string data(text);
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(data.c_str(), 0, QR_ECLEVEL_M),
                                                     QRcode_free);
    constexpr int quietZone = 4;  // modules of white around the code, as readers expect
    if (!code || code->width + 2 * quietZone > side)
        throw std::runtime_error(fmt::format("a QR code of {} bytes does not fit in {} pixels", text.size(), side));
    const int modules = code->width;
    const int scale = side / (modules + 2 * quietZone);
    const int offset = (side - scale * modules) / 2;
    auto picture = std::make_shared<Picture>();
    picture->id = "qr:" + data;
    picture->width = picture->height = side;
    picture->rgba.assign(static_cast<std::size_t>(side) * side * 4, 255);
    for (int y = 0; y < modules * scale; ++y) {
        for (int x = 0; x < modules * scale; ++x) {
            if (!(code->data[(y / scale) * modules + x / scale] & 1)) continue;
            auto at = (static_cast<std::size_t>(y + offset) * side + (x + offset)) * 4;
            picture->rgba[at] = picture->rgba[at + 1] = picture->rgba[at + 2] = 0;
        }
    }
    return picture;
}

std::optional<std::string> machineNetworkAddress() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return std::nullopt;
    std::optional<std::string> found;
    bool foundPrivate = false;
    for (ifaddrs* i = all; i != nullptr && !foundPrivate; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        in_addr address{};
        std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, sizeof address);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        foundPrivate = isPrivate(ntohl(address.s_addr));
        if (!found || foundPrivate) found = text;
    }
    freeifaddrs(all);
    return found;
}

}  // namespace qa
