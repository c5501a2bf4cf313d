/*
 * Turns a failed read, a parsed request or a peer address into a verdict, keeping no state between
 * calls. An empty optional means different things: from requestRefusal() the request may go on,
 * from readRefusal() there is nobody left to answer. The Origin check reduces both the request's
 * Host and the configured addresses through hostOf(), so ports and schemes do not disturb the
 * comparison of names. Addresses are parsed with Asio's error-code form, so malformed text becomes
 * a plain no instead of an exception.
 */
#include "roomservice/HttpChecks.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include <boost/asio/ip/address.hpp>

#include <boost/beast/http/error.hpp>

namespace qa::roomd {

namespace beast = boost::beast;
namespace http = beast::http;

std::optional<HttpRefusal> readRefusal(const beast::error_code& ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        return HttpRefusal{http::status::request_header_fields_too_large, "431 request header too large"};
    }
    // Comparing categories catches the parser's whole family of errors without naming each one. A
    // reset from the socket belongs to another category and falls through to nullopt, as does
    // end_of_stream, which is a peer closing between requests.
    if (ec && ec != http::error::end_of_stream &&
        ec.category() == beast::error_code(http::error::bad_target).category()) {
        return HttpRefusal{http::status::bad_request, "400 malformed request"};
    }
    return std::nullopt;
}

namespace {

// A target of exactly the bound still passes. For "/qr?" that is 3 * 1024 + 64 = 3136 bytes, and
// for other targets but "/?" it is 2048.
bool tooLong(beast::string_view target) {
    if (target.starts_with("/?")) return false;
    std::size_t bound = target.starts_with("/qr?") ? kMaxQrTargetBytes : kMaxHttpTargetBytes;
    return target.size() > bound;
}

// "host" of "scheme://host:port/path" or of "host:port"; brackets of an IPv6 address kept off.
std::string_view hostOf(std::string_view text) {
    if (auto scheme = text.find("://"); scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
    text = text.substr(0, text.find('/'));
    // "[::1]:8443" has its closing bracket at 4, so three characters from 1 give "::1". This must
    // come before the search for a port, since the address has colons of its own.
    if (text.starts_with('[')) return text.substr(1, text.find(']') - 1);
    return text.substr(0, text.rfind(':') == std::string_view::npos ? text.size() : text.rfind(':'));
}

bool isAddress(std::string_view host) {
    boost::system::error_code ec;
    boost::asio::ip::make_address(std::string(host), ec);
    return !ec;
}

bool trustedHost(std::string_view host, const Settings& settings) {
    if (host.empty()) return false;
    if (isAddress(host) || host == "localhost") return true;
    if (!settings.cluster.publicAddress.empty() && hostOf(settings.cluster.publicAddress) == host) return true;
    for (const auto& origin : settings.allowedOrigins) {
        if (hostOf(origin) == host) return true;
    }
    return false;
}

}  // namespace

bool originAllowed(const HttpRequest& request, bool tls, const Settings& settings) {
    auto origin = request.find(http::field::origin);
    if (origin == request.end()) return true;
    std::string_view value(origin->value().data(), origin->value().size());
    for (const auto& allowed : settings.allowedOrigins) {
        if (value == allowed) return true;
    }
    std::string_view host(request[http::field::host].data(), request[http::field::host].size());
    std::string own = std::string(tls ? "https://" : "http://") + std::string(host);
    // A page loaded under any name that resolves to this server sends an Origin and Host that
    // agree, so the match counts only together with a host that trustedHost() accepts.
    return value == own && trustedHost(hostOf(host), settings);
}

bool goodWebSocketKey(const HttpRequest& request) {
    if (request.count(http::field::sec_websocket_key) != 1) return false;
    auto key = request[http::field::sec_websocket_key];
    // 16 bytes in base64: 22 characters of the alphabet and "==".
    if (key.size() != 24 || key.substr(22) != "==") return false;
    auto base64 = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; };
    // 22 characters carry 132 bits but 16 bytes fill only 128, so the last four bits must be zero.
    // That leaves the values 0, 16, 32 and 48 for the last character: A, Q, g and w.
    return std::all_of(key.begin(), key.begin() + 22, base64) &&
           std::string_view("AQgw").find(key[21]) != std::string_view::npos;
}

bool mayScrape(std::string_view peerAddress, const Settings& settings) {
    if (!settings.metricsFrom.empty() && peerAddress == settings.metricsFrom) return true;
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(std::string(peerAddress), ec);
    if (ec) return false;
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
    }
    return address.is_loopback();
}

std::optional<http::status> requestRefusal(const HttpRequest& request, bool complete, const Limits& limits) {
    // The order picks the status when several reasons hold: an overlong target with an unknown
    // method gets 414, not 501.
    if (tooLong(request.target())) return http::status::uri_too_long;
    if (static_cast<std::size_t>(std::distance(request.begin(), request.end())) > limits.maxHttpHeaders) {
        return http::status::request_header_fields_too_large;
    }
    // One Host, or none from an HTTP/1.0 client; a framing of the body other than none (which
    // GET and HEAD never carry) could make us and a proxy read different requests.
    std::size_t hosts = request.count(http::field::host);
    // version() is 11 for HTTP/1.1, so a missing Host passes only below that.
    if (hosts > 1 || (hosts == 0 && request.version() >= 11)) return http::status::bad_request;
    if (request.count(http::field::transfer_encoding) != 0) return http::status::bad_request;
    if (request.method() == http::verb::unknown) return http::status::not_implemented;
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        return http::status::method_not_allowed;
    }
    if (!complete) return http::status::bad_request;
    return std::nullopt;
}

}  // namespace qa::roomd
