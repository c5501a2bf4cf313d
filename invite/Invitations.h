#pragma once
// How friends join the host's room from their phones: the room's join link, a QR code of it,
// and the opening of the game's own room server to the local network that the link needs.
// That server listens on this machine only until the host agrees in the invite panel (asked
// once) or the settings say so. A game that plays on another server invites to that one,
// its address turned into the web page's (ws:// to http://, wss:// to https://), unless that
// address is this machine's loopback, which no phone reaches: then the settings' network
// address stands for it, and without one there is no link to give. The link carries the
// room's short code (docs/protocol.md) where the server gives one. Main thread of the device.

#include "platform/core/Picture.h"
#include "platform/core/Task.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qa {

struct Settings;

// The game's own room server, as the invitations need it: its port, how it starts listening
// on another address too (throws std::runtime_error when it cannot), and how this machine's
// network address is found (machineNetworkAddress() on the desktop).
struct OwnServer {
    std::uint16_t port = 0;
    std::function<void(const std::string& address)> listenOn;
    std::function<std::optional<std::string>()> networkAddress;
};

// Draws `text` as a QR code `side` pixels square and hands it to `done` on the main thread, or
// null when it cannot: drawQrCode() on the desktop, qrCodesFromServer() in the page.
using QrDrawer = std::function<void(const std::string& text, int side, std::function<void(PictureRef)> done)>;

// QR codes drawn by the room server at `origin` ("http://host:port"): its /qr picture, fetched
// with the device's picture downloader; a failed download is no code (logged).
QrDrawer qrCodesFromServer(std::string origin);

// True for a host name or address that reaches this machine only (127.0.0.0/8, ::1,
// localhost).
bool isLoopback(std::string_view host);

class Invitations {
public:
    // `own` is the game's own server when it runs one, else nothing; without `qrCodes` the
    // panel shows the link as text only.
    Invitations(std::optional<OwnServer> own, const Settings& settings, QrDrawer qrCodes = {});

    // True when the link can be given out as it is; false while the game's own server still
    // listens on this machine only and the host has not agreed to open it, or while the
    // other server the game plays on is on loopback (unreachable()).
    bool ready() const { return own_ ? openToNetwork_ : !isLoopback(host_); }
    // True when the players who can join are those on this machine's network.
    bool onLocalNetwork() const { return own_.has_value(); }
    // What the host can do when the other server the game plays on is reachable from this
    // machine only, in the player's words; meaningful when !ready() && !onLocalNetwork().
    std::string unreachable() const;
    // Opens the game's own server to this machine's network; the problem, in the player's
    // words, when it cannot.
    std::optional<std::string> openToNetwork();
    // The join link of the room named `room` with the short code `code` (empty where the
    // server gives none: the link carries the name); meaningful once ready().
    std::string link(std::string_view room, std::string_view code) const;
    // The page that shows the room as its shared screen, for a television's browser.
    std::string screenLink(std::string_view room, std::string_view code) const;
    // The link as a QR code; null where no QR codes can be drawn.
    CallbackAwaitable<PictureRef> qrCode(std::string link, int side) const;

private:
    std::optional<OwnServer> own_;
    QrDrawer qrCodes_;
    std::string configuredAddress_;  // the settings' network address; empty: the machine's own
    bool secure_ = false;
    std::string host_;
    std::uint16_t port_ = 0;
    bool openToNetwork_ = false;
};

// `text` with every byte outside the URL's unreserved characters written as %XX.
std::string percentEncoded(std::string_view text);

// "http://host:port/?room=NAME" (https with `secure`), IPv6 hosts in brackets; NAME may be a
// room's name or its short code, which the server resolves alike.
std::string joinLink(bool secure, std::string_view host, std::uint16_t port, std::string_view room);
// The same with "?screen=NAME": the page as the room's shared screen.
std::string screenLink(bool secure, std::string_view host, std::uint16_t port, std::string_view room);

}  // namespace qa
