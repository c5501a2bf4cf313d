/*
 * Checks how a WebSocket address is split into its parts, which texts are refused, and which host
 * names count as this machine. The cases are tables of texts, and no server is started.
 */
#include "platform/roomclient/ServerAddress.h"

#include <gtest/gtest.h>

namespace qa::test {
namespace {

TEST(ServerAddress, ParsesSchemesHostsPortsAndTargets) {
    // The rows cover what is filled in or stripped: port 443 for wss and 80 for ws, "/" when there
    // is no path, a query kept in the target, and the brackets of an IPv6 host removed.
    const struct {
        int line;
        const char* text;
        bool secure;
        const char* host;
        std::uint16_t port;
        const char* target;
    } cases[] = {
        {__LINE__, "ws://127.0.0.1:7350", false, "127.0.0.1", 7350, "/"},
        {__LINE__, "wss://rooms.example.org", true, "rooms.example.org", 443, "/"},
        {__LINE__, "ws://localhost/rooms?v=1", false, "localhost", 80, "/rooms?v=1"},
        {__LINE__, "wss://[::1]:9000/x", true, "::1", 9000, "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line << ": " << c.text);
        const auto address = ServerAddress::parse(c.text);
        // ASSERT leaves the test here, so the lines below never read an empty result.
        ASSERT_TRUE(address);
        EXPECT_EQ(address->secure, c.secure);
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->target, c.target);
    }
}

TEST(ServerAddress, RefusesWhatIsNotAWebSocketAddress) {
    // Port 65536 is one past the 16-bit range, and an IPv6 host without brackets leaves unclear
    // where the port begins.
    for (const char* text :
         {"http://127.0.0.1:7350", "127.0.0.1:7350", "ws://", "ws://:7350", "ws://host:0", "ws://host:65536",
          "ws://host:12ab", "ws://host:", "ws://[::1", "ws://::1:7350", "ws://user@host"}) {
        SCOPED_TRACE(text);
        std::string problem;
        EXPECT_FALSE(ServerAddress::parse(text, &problem));
        EXPECT_FALSE(problem.empty());
    }
}

TEST(ServerAddress, LoopbackIsThisMachineOnly) {
    // The whole 127 block counts, as do any letter case of localhost and the IPv4 address mapped
    // into IPv6.
    for (const char* host : {"127.0.0.1", "127.255.0.9", "::1", "localhost", "LocalHost", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    }
    // Names that only contain a loopback name or address must not match, nor the unspecified
    // addresses of IPv4 and IPv6.
    for (const char* host : {"128.0.0.1", "10.0.0.1", "0.0.0.0", "::", "::2", "localhost.example.org", "mylocalhost",
                             "127.0.0.1.example.org", "192.168.1.2"}) {
        EXPECT_FALSE(isLoopbackHost(host)) << host;
    }
}

}  // namespace
}  // namespace qa::test
