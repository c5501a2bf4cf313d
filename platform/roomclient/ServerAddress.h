#pragma once
// A room server address as the settings give it: ws://host[:port][/path] or
// wss://host[:port][/path], IPv6 literals in brackets. Plain ws:// carries the application key
// in clear text, so the client (and the embedded-server check) accept it only for loopback
// hosts: 127.0.0.0/8, ::1 and "localhost".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qa {

// "localhost" or an IP literal in 127.0.0.0/8 or ::1.
bool isLoopbackHost(std::string_view host);

struct ServerAddress {
    bool secure = false;  // wss://
    std::string host;     // without brackets
    std::uint16_t port = 0;
    std::string target = "/";

    // Empty when the text is not a ws:// or wss:// address; `problem` then says why.
    static std::optional<ServerAddress> parse(std::string_view text, std::string* problem = nullptr);
    bool isLoopback() const { return isLoopbackHost(host); }
};

}  // namespace qa
