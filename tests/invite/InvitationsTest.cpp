// Which join link the invite panel may give out: never one to this machine's loopback, the
// game's own server only once opened to the network, and the room's short code in place of
// its name wherever the server gave one.

#include "invite/Invitations.h"
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>

namespace qa {
namespace {

Settings playingOn(std::string server, std::string inviteAddress = "") {
    Settings settings;
    settings.server = std::move(server);
    settings.inviteAddress = std::move(inviteAddress);
    return settings;
}

TEST(Invitations, AnotherServersLinkNeverPointsAtLoopback) {
    struct Case {
        int line;
        std::string server;
        std::string inviteAddress;
        std::string link;  // empty: no link, the panel says what to do
    };
    const Case cases[] = {
        {__LINE__, "ws://192.168.1.20:7350", "", "http://192.168.1.20:7350/?room=K7P3"},
        {__LINE__, "wss://game.example:443", "", "https://game.example:443/?room=K7P3"},
        {__LINE__, "ws://127.0.0.1:7350", "", ""},
        {__LINE__, "ws://127.0.1.1:7350", "", ""},
        {__LINE__, "ws://localhost:7350", "", ""},
        {__LINE__, "ws://[::1]:7350", "", ""},
        {__LINE__, "ws://127.0.0.1:7350", "10.0.0.7", "http://10.0.0.7:7350/?room=K7P3"},
        {__LINE__, "ws://192.168.1.20:7350", "10.0.0.7", "http://192.168.1.20:7350/?room=K7P3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        Invitations invitations(std::nullopt, playingOn(c.server, c.inviteAddress));
        EXPECT_FALSE(invitations.onLocalNetwork());
        EXPECT_EQ(invitations.ready(), !c.link.empty());
        if (invitations.ready())
            EXPECT_EQ(invitations.link("周末派对", "K7P3"), c.link);
        else
            EXPECT_NE(invitations.unreachable().find("--listen 0.0.0.0:7350"), std::string::npos)
                << invitations.unreachable();
    }
}

TEST(Invitations, TheNameStandsInForACodeTheServerDidNotGive) {
    Invitations invitations(std::nullopt, playingOn("ws://192.168.1.20:7350"));
    EXPECT_EQ(invitations.link("周末 派对", ""),
              "http://192.168.1.20:7350/?room=%E5%91%A8%E6%9C%AB%20%E6%B4%BE%E5%AF%B9");
    // The shared screen's page takes the room the same way.
    EXPECT_EQ(invitations.screenLink("周末 派对", ""),
              "http://192.168.1.20:7350/?screen=%E5%91%A8%E6%9C%AB%20%E6%B4%BE%E5%AF%B9");
    EXPECT_EQ(invitations.screenLink("周末 派对", "K7P3"), "http://192.168.1.20:7350/?screen=K7P3");
}

TEST(Invitations, TheOwnServerGivesALinkOnlyOnceOpenToTheNetwork) {
    std::string listening;
    OwnServer own{7350, [&](const std::string& at) { listening = at; },
                  [] { return std::optional<std::string>("192.168.1.5"); }};
    Invitations invitations(own, playingOn("ws://127.0.0.1:7350"));
    EXPECT_TRUE(invitations.onLocalNetwork());
    EXPECT_FALSE(invitations.ready());
    EXPECT_EQ(invitations.openToNetwork(), std::nullopt);
    EXPECT_EQ(listening, "192.168.1.5:7350");
    ASSERT_TRUE(invitations.ready());
    EXPECT_EQ(invitations.link("周末派对", "K7P3"), "http://192.168.1.5:7350/?room=K7P3");

    OwnServer offline{7350, [](const std::string&) {}, [] { return std::optional<std::string>(); }};
    Invitations nowhere(offline, playingOn("ws://127.0.0.1:7350"));
    EXPECT_NE(nowhere.openToNetwork(), std::nullopt) << "no network address: a problem, no link";
    EXPECT_FALSE(nowhere.ready());
}

}  // namespace
}  // namespace qa
