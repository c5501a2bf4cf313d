/*
 * Works out which host, port and scheme a phone or a television's browser must open to enter a
 * room, and writes the link and its QR code. With another server the constructor settles all three
 * from the settings. With the game's own server only the port is known at first, and the host
 * stays empty until openToNetwork() has made that server listen on a network address. The link
 * methods only read this state, so ready() has to be true before they are called.
 */
#include "invite/Invitations.h"

#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/download/PictureDownloader.h"
#include "platform/roomclient/ServerAddress.h"
#include "platform/settings/Settings.h"

#include <fmt/format.h>

namespace qa {

std::string percentEncoded(std::string_view text) {
    std::string out;
    // Read as unsigned, bytes from 0x80 up stay positive and format as two hex digits: a space
    // becomes %20, and the three UTF-8 bytes of 房 become %E6%88%BF.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        out += unreserved ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    }
    return out;
}

bool isLoopback(std::string_view host) {
    // The size test comes first because the subtraction would wrap around for a host shorter than
    // the tail, and substr would then throw.
    const auto endsWith = [&](std::string_view tail) {
        return host.size() >= tail.size() && host.substr(host.size() - tail.size()) == tail;
    };
    return host.rfind("127.", 0) == 0 || host == "::1" || host == "localhost" || endsWith(".localhost");
}

namespace {
std::string pageLink(bool secure, std::string_view host, std::uint16_t port, std::string_view key,
                     std::string_view room) {
    const bool v6 = host.find(':') != std::string_view::npos;
    return fmt::format("{}://{}{}{}:{}/?{}={}", secure ? "https" : "http", v6 ? "[" : "", host, v6 ? "]" : "", port,
                       key, percentEncoded(room));
}
}  // namespace

std::string joinLink(bool secure, std::string_view host, std::uint16_t port, std::string_view room) {
    return pageLink(secure, host, port, "room", room);
}

std::string screenLink(bool secure, std::string_view host, std::uint16_t port, std::string_view room) {
    return pageLink(secure, host, port, "screen", room);
}

Invitations::Invitations(std::optional<OwnServer> own, const Settings& settings, QrDrawer qrCodes)
    : own_(std::move(own)), qrCodes_(std::move(qrCodes)), configuredAddress_(settings.inviteAddress) {
    if (own_) {
        port_ = own_->port;
        return;
    }
    if (auto address = ServerAddress::parse(settings.server)) {
        secure_ = address->secure;
        host_ = isLoopback(address->host) && !configuredAddress_.empty() ? configuredAddress_ : address->host;
        port_ = address->port;
    }
}

std::string Invitations::unreachable() const {
    return fmt::format(
        "房间服务器只在这台电脑上（{}）监听，手机打不开这个地址。\n请让它也在局域网上监听：\n"
        "qagame-roomd --listen 0.0.0.0:{}\n再在设置的 [invite] 里把 address 设为这台电脑的局域网地址。",
        host_, port_);
}

std::optional<std::string> Invitations::openToNetwork() {
    // A server that is already open is not asked to listen a second time. Past this line own_ is
    // dereferenced, so a caller that is not ready must have onLocalNetwork() true.
    if (ready()) return std::nullopt;
    auto address = configuredAddress_.empty() ? own_->networkAddress() : std::optional<std::string>(configuredAddress_);
    if (!address) return "没有找到这台电脑的局域网地址，请先连上 Wi-Fi 或网线。";
    try {
        const bool v6 = address->find(':') != std::string::npos;
        own_->listenOn((v6 ? "[" + *address + "]" : *address) + ":" + std::to_string(port_));
    } catch (const std::exception& e) {
        log().error("the room server cannot listen on {}: {}", *address, e.what());
        return "无法在局域网地址 " + *address + " 上开启房间服务器。";
    }
    log().info("room server open to the local network at {}:{}", *address, port_);
    // Set only after listenOn() has returned: a failed attempt leaves ready() false, and the host
    // can try again.
    host_ = *address;
    openToNetwork_ = true;
    return std::nullopt;
}

std::string Invitations::link(std::string_view room, std::string_view code) const {
    return joinLink(secure_, host_, port_, code.empty() ? room : code);
}

std::string Invitations::screenLink(std::string_view room, std::string_view code) const {
    // The qa:: is needed, as the member of the same name hides the free function here.
    return qa::screenLink(secure_, host_, port_, code.empty() ? room : code);
}

CallbackAwaitable<PictureRef> Invitations::qrCode(std::string link, int side) const {
    // The drawer and the link are captured by value, so the callback holds no reference to this
    // object.
    return CallbackAwaitable<PictureRef>([draw = qrCodes_, link = std::move(link), side](Completer<PictureRef> done) {
        // No drawer still completes with null; otherwise the waiting coroutine would never resume.
        if (!draw) return done.succeed(nullptr);
        draw(link, side, [done](PictureRef code) { done.succeed(std::move(code)); });
    });
}

QrDrawer qrCodesFromServer(std::string origin) {
    return [origin = std::move(origin)](const std::string& text, int side, std::function<void(PictureRef)> done) {
        // The text is itself a link, so it is encoded whole to stay one query value. Its own
        // escapes are encoded again: room=a%20b travels as room%3Da%2520b.
        const std::string address = fmt::format("{}/qr?side={}&text={}", origin, side, percentEncoded(text));
        Device::current().service<PictureDownloader>().download(address, [done](DownloadResult result) {
            if (result.networkError) log().warn("no QR code of the join link from the room server: {}", result.error);
            done(result.networkError ? nullptr : result.picture);
        });
    };
}

}  // namespace qa
