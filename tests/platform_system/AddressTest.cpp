/*
 * Feeds a table of addresses to addressProblem with ws and wss allowed and checks which ones come
 * back without a problem text, then pins the exact wording of one refusal.
 */
#include "platform/system/Address.h"

#include <gtest/gtest.h>

namespace qa {
namespace {

TEST(AddressProblem, AcceptsOnlyTheNamedSchemes) {
    struct Case {
        int line;
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        {__LINE__, "ws://127.0.0.1:7350", true},
        {__LINE__, "wss://rooms.example.org/game", true},
        {__LINE__, "WSS://rooms.example.org", true},
        {__LINE__, "https://rooms.example.org", false},
        {__LINE__, "ws:/127.0.0.1", false},
        {__LINE__, "wsx://127.0.0.1", false},
        {__LINE__, "ws://", false},
        {__LINE__, "ws://@host", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.address);
        auto problem = addressProblem(c.address, {"ws", "wss"});
        // An empty optional means accepted, so !problem is compared, and an unexpected refusal
        // prints its own text.
        EXPECT_EQ(!problem, c.accepted) << problem.value_or("");
    }
    EXPECT_EQ(addressProblem("ftp://x", {"ws", "wss"}), "only ws:// and wss:// addresses are accepted");
}

}  // namespace
}  // namespace qa
