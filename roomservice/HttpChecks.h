#pragma once
// How the doorway judges the opening of a plain HTTP request before anything is answered,
// apart from the socket it came on: what a failed read of the request line and headers
// earns, and what a request read whole is refused for. The rate of requests is the
// doorway's own, since it needs the connection's history.

#include <cstddef>
#include <optional>
#include <string_view>

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/status.hpp>

#include "roomservice/HttpRoutes.h"
#include "roomservice/Settings.h"

namespace qa::roomd {

// Longer targets are refused on their own (414), inside the header bound; but for /qr, whose
// text of 1024 bytes may take three characters a byte once escaped, and for the page's own
// "/?..." (a join link), whose query the page judges itself.
constexpr std::size_t kMaxHttpTargetBytes = 2048;
constexpr std::size_t kMaxQrTargetBytes = 3 * 1024 + 64;

struct HttpRefusal {
    boost::beast::http::status status;
    std::string_view text;
};

// The answer to a read that failed with `ec` (not by the timeout): 431 past the header
// bounds, 400 for a malformed request; nullopt when the client just went away.
std::optional<HttpRefusal> readRefusal(const boost::beast::error_code& ec);

// Whether a WebSocket upgrade may go on, by its Origin and Host. No Origin (the desktop game,
// any program that is not a browser) may; a browser's page may when it is one of
// `allowed`, or the server's own (`tls`: https) at a Host a rebinding name cannot fake: an
// IP address, localhost, or the host of the node's public address or of an allowed origin.
bool originAllowed(const HttpRequest& request, bool tls, const Settings& settings);

// Whether the upgrade's Sec-WebSocket-Key is one, as the protocol has it: 16 bytes in base64.
bool goodWebSocketKey(const HttpRequest& request);

// Whether a peer (its address, without the port) may read /metrics: loopback, or `metricsFrom`.
bool mayScrape(std::string_view peerAddress, const Settings& settings);

// The status a request read whole is refused with, or nullopt when it may go on; `complete`
// is false when its headers announce a body, which GET and HEAD never carry.
std::optional<boost::beast::http::status> requestRefusal(const HttpRequest& request, bool complete,
                                                         const Limits& limits);

}  // namespace qa::roomd
