// Short room codes: given at creation, resolved by join and watch as a person may type them,
// freed with their room; a room's own name goes before another room's code.

#include <set>

#include "roomservice/RoomCodes.h"
#include "tests/roomservice/Fixture.h"

namespace qa::roomd::test {
namespace {

// A code typed with a dash after its second character and in lower case.
std::string typedLoosely(std::string code) {
    for (char& c : code) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return code.substr(0, 2) + "-" + code.substr(2);
}

TEST(RoomCodes, JoinFindsTheRoomByItsCodeAsTyped) {
    RoomServer rs;
    Player host = rs.connect("1");
    const std::string name = "周末 的派对 (客厅)";
    const std::string code = host->ok("create", {{"name", name}})["room"]["code"];
    ASSERT_EQ(code.size(), RoomCodes::minLength);
    EXPECT_EQ(code.find_first_not_of(RoomCodes::alphabet), std::string::npos) << code;

    std::vector<Player> guests;
    for (const std::string& typed : {code, typedLoosely(code), " " + code + " "}) {
        SCOPED_TRACE(typed);
        guests.push_back(rs.connect("guest" + std::to_string(guests.size())));
        Json room = guests.back()->ok("join", {{"name", typed}})["room"];
        EXPECT_EQ(room["name"], name);
        EXPECT_EQ(room["code"], code);
        guests.back()->ok("leave");
    }
    // A shared screen watches by the code as well.
    Player screen = rs.connect("screen");
    EXPECT_EQ(screen->ok("watch", {{"name", typedLoosely(code)}})["room"]["name"], name);
    screen->ok("leave");

    // Gone with its room: nobody joins by it any more.
    host->ok("leave");
    Player late = rs.connect("late");
    EXPECT_EQ(late->code("join", {{"name", code}}), 4301);
    EXPECT_EQ(late->code("join", {{"name", code + "2"}}), 4301);
}

TEST(RoomCodes, ARoomsNameGoesBeforeAnotherRoomsCode) {
    RoomServer rs;
    Player first = rs.connect("1");
    const std::string code = first->ok("create", {{"name", "first"}})["room"]["code"];
    Player second = rs.connect("2");
    const std::string secondCode = second->ok("create", {{"name", code}})["room"]["code"];
    EXPECT_NE(secondCode, code);
    Player guest = rs.connect("3");
    EXPECT_EQ(guest->ok("join", {{"name", code}})["room"]["name"], code);
}

TEST(RoomCodes, EveryLiveRoomHasItsOwnCode) {
    Settings settings = testSettings();
    settings.limits.maxRooms = 1'000'000;
    RoomServer rs(settings);
    std::set<std::string> seen;
    std::vector<Player> hosts;
    for (int i = 0; i < 40; ++i) {
        hosts.push_back(rs.connect(std::to_string(i)));
        const std::string code = hosts.back()->ok("create", {{"name", "r" + std::to_string(i)}})["room"]["code"];
        EXPECT_EQ(code.size(), RoomCodes::minLength + 1) << "a million rooms need longer codes";
        EXPECT_TRUE(seen.insert(code).second) << code;
    }
}

}  // namespace
}  // namespace qa::roomd::test
