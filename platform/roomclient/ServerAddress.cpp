/*
 * Splits a server address into scheme, host, port and path, and tells whether a host is this
 * machine. The scheme sets the default port, the first slash ends the authority, and the authority
 * is then split into host and port. Every refusal returns nullopt and, if the caller asked, the
 * reason. No name is resolved here: "localhost" is matched as text.
 */
#include "platform/roomclient/ServerAddress.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>

namespace qa {
namespace {

std::optional<ServerAddress> refuse(std::string* problem, std::string why) {
    if (problem) *problem = std::move(why);
    return std::nullopt;
}

// Only `a` is lowered, so `b` must already be lower case.
bool isAsciiLowerEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<ServerAddress> ServerAddress::parse(std::string_view text, std::string* problem) {
    ServerAddress out;
    std::string_view rest;
    if (text.starts_with("wss://")) {
        out.secure = true;
        rest = text.substr(6);
    } else if (text.starts_with("ws://")) {
        rest = text.substr(5);
    } else {
        return refuse(problem, "the server address must start with ws:// or wss://");
    }
    out.port = out.secure ? 443 : 80;

    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // The slash stays in the target; without one the target keeps its default "/".
    if (slash != std::string_view::npos) out.target = std::string(rest.substr(slash));

    std::string_view portText;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return refuse(problem, "unclosed [ in the server address");
        out.host = std::string(authority.substr(1, close - 1));
        const auto after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return refuse(problem, "unexpected text after ] in the server address");
            portText = after.substr(1);
        }
    } else {
        // The last colon splits off the port, so a bare ::1 leaves ":" as its host and is refused
        // below rather than read as port 1.
        const auto colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (out.host.find(':') != std::string::npos) return refuse(problem, "an IPv6 host needs [brackets]");
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (out.host.empty()) return refuse(problem, "the server address has no host");
    if (out.host.find_first_of("@ ") != std::string::npos) return refuse(problem, "bad host in the server address");
    if (!portText.empty() || authority.ends_with(':')) {
        unsigned port = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The number must fill the whole text, so "80x" is refused, as are 0 and 65536.
        if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535) {
            return refuse(problem, "bad port in the server address");
        }
        out.port = static_cast<std::uint16_t>(port);
    }
    return out;
}

bool isLoopbackHost(std::string_view host) {
    if (isAsciiLowerEqual(host, "localhost")) return true;
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(std::string(host), ec);
    if (ec) return false;
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
    }
    return address.is_loopback();
}

}  // namespace qa
