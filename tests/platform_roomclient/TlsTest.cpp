/*
 * Connects room clients over TLS to a server with a certificate made for the test. The fixture
 * puts the certificate's paths into the server settings before anything starts the server. The
 * tests then take the usual client settings and replace the address and the CA file, since the
 * default address is plain text and names an IP.
 */
#include "RoomFixture.h"
#include "TestCertificate.h"

#include <unistd.h>

namespace qa::test {
namespace {

// The server presents a certificate for "localhost" only, trusted through the CA file alone.
class RoomClientTls : public RoomFixture {
protected:
    // The base class is already built but its server has not started, so the settings still take
    // effect. The process id in the folder name keeps parallel runs apart.
    RoomClientTls()
        : folder(std::filesystem::temp_directory_path() / ("qagame-tls-" + std::to_string(getpid()))),
          certificate(makeTestCertificate(folder, "DNS:localhost")) {
        serverSettings.tlsCert = certificate.certificate.string();
        serverSettings.tlsKey = certificate.key.string();
    }
    ~RoomClientTls() override { std::filesystem::remove_all(folder); }

    // Must stay declared before the certificate: members are initialised in this order, and the
    // certificate is written into this folder.
    std::filesystem::path folder;
    TestCertificate certificate;
};

TEST_F(RoomClientTls, TheCertificateAndTheHostNameAreChecked) {
    const auto port = std::to_string(serverPort());
    // Each later row differs from the first in one thing only: the trust, the host or the scheme.
    // All of them use the same running server.
    const struct {
        int line;
        std::string address;
        bool trustTheCertificate;
        int code;
        const char* why;
    } cases[] = {
        {__LINE__, "wss://localhost:" + port, true, 0, "trusted certificate for this name"},
        {__LINE__, "wss://localhost:" + port, false, client_error::unreachable, "the system store does not know it"},
        {__LINE__, "wss://127.0.0.1:" + port, true, client_error::unreachable, "the certificate does not name the IP"},
        {__LINE__, "ws://localhost:" + port, true, client_error::unreachable, "plain text to a TLS server"},
    };
    int user = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line << ": " << c.why);
        // The fixture keeps the earlier clients until the test ends, the connected one included,
        // so every attempt gets a user id of its own.
        auto settings = settingsFor(std::to_string(user++));
        settings.serverAddress = c.address;
        if (c.trustTheCertificate) settings.caFile = certificate.certificate;
        RoomClient& tried = client(settings);
        EXPECT_EQ(run(tried.connect()), c.code);
        EXPECT_EQ(tried.isConnected(), c.code == 0);
    }
    // Like the accepted row, except that the CA file does not exist; this too has to come out as
    // the code of connect().
    auto missing = settingsFor("9");
    missing.serverAddress = "wss://localhost:" + port;
    missing.caFile = folder / "absent.pem";
    EXPECT_EQ(run(client(missing).connect()), client_error::unreachable);
}

TEST_F(RoomClientTls, RoomsWorkOverTls) {
    auto settings = settingsFor("4711");
    settings.serverAddress = "wss://localhost:" + std::to_string(serverPort());
    settings.caFile = certificate.certificate;
    RoomClient& master = client(settings);
    ASSERT_EQ(run(master.connect()), 0);
    ASSERT_EQ(run(master.createRoom("abc", {})), 0);
    std::vector<std::int32_t> senders;
    // Holding the handle keeps the handler subscribed until the end of the test.
    auto events =
        master.onEvent([&](std::uint8_t, const PropertyMap&, std::int32_t sender) { senders.push_back(sender); });
    // The group All includes the sender, so a single client is enough to see an event arrive.
    ASSERT_EQ(run(master.sendEvent(4, {{"skillId", 123}}, ReceiverGroup::All)), 0);
    ASSERT_TRUE(pump([&] { return senders.size() == 1; }));
    EXPECT_EQ(senders[0], master.currentRoom()->ownActorId);
}

}  // namespace
}  // namespace qa::test
