/*
 * Turns the things players do in a round into short steps, each run on a device's own thread
 * through `device.call` or `waitFor`. State set on one device reaches another through the room
 * server, so steps that depend on it wait for it to appear before moving a clock. Clocks are moved
 * by hand and separately per device, which lets a test add up seconds exactly. A round runs in the
 * order seat, draw, send, answer, wait for the ready marks, next check, reveal, and a step taken
 * early finds its button or mark not there yet.
 */
#include "tests/play/PlaySteps.h"

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/roomclient/RoomClient.h"

namespace qa::testing {

// Position 0 has no number: `card(0)` is "RoomCanvas/PeopleCard", while `card(1)` is
// "RoomCanvas/PeopleCard (1)".
std::string card(int position) {
    return std::string(room) + (position == 0 ? "PeopleCard" : "PeopleCard (" + std::to_string(position) + ")");
}

std::string cardPart(int position, const std::string& part) { return card(position) + "/" + part; }

// The unnamed `Driver` parameter ties the call to code already running on the device, where
// `Device::current()` is the right one. An object without an opacity group throws, so a wrong path
// cannot pass for a mark that is switched off.
float alpha(Driver&, const std::string& path) {
    auto& object = Device::current().scene().require(path);
    if (!object.opacity) throw DriverError(path + " has no opacity group");
    return object.opacity->alpha;
}

int timesPlayed(Driver&, const std::string& path) {
    return Device::current().scene().require(path).requireSound().timesPlayed;
}

Color imageColor(Driver&, const std::string& path) {
    return Device::current().scene().require(path).requireImage().color;
}

std::string publishedAnswer(Driver&, int position) {
    const Room* r = MainControl::_instance->client->currentRoom();
    // "<nobody>" keeps a missing room or player apart from a player whose answer is still empty.
    if (!r || position >= static_cast<int>(r->players.size())) return "<nobody>";
    return r->players[static_cast<std::size_t>(position)].properties.getString("Answer");
}

std::string storedText(GameDevice& device, const std::string& key) {
    return device.call([&](Driver&) { return Device::current().prefs().getString(key); });
}

int storedInt(GameDevice& device, const std::string& key) {
    return device.call([&](Driver&) { return static_cast<int>(Device::current().prefs().getInt(key)); });
}

void setProfile(GameDevice& device, const std::string& name) {
    device.call([&](Driver& d) {
        d.tap("StartCanvas/ProfileButton");
        d.type("ChangePersonalInformationCanvas/NameInputField", name);
        d.type("ChangePersonalInformationCanvas/SignInputField", name + "的签名");
        d.tap("ChangePersonalInformationCanvas/sexToggle/Male");
        // One step right goes from the account picture, avatar 0, to the first built-in one, which
        // the cards show as "avatar/01".
        d.tap("ChangePersonalInformationCanvas/RightArrow");
        d.tap("ChangePersonalInformationCanvas/PostButton");
    });
}

void turnOnTimeLimit(GameDevice& master) {
    master.call([](Driver& d) {
        d.tap("RoomCanvas/Header/EditorButton");
        d.toggle("RoomCanvas/RoomEditorCanvas/HasTimeLimit", true);
        d.tap("RoomCanvas/RoomEditorCanvas/ConfirmButton");
    });
    // A failed ASSERT leaves only this helper, not the calling test; it also requires the helper
    // to return void.
    ASSERT_TRUE(waitFor(master, [](Driver& d) { return d.toggleOn("RoomCanvas/Header/TimeLimit"); }));
}

std::string drawQuestion(GameDevice& master) {
    return master.call([](Driver& d) {
        d.tap("RoomCanvas/GetQuestionButton");
        return d.label("RoomCanvas/GetQuestionCanvasShow/getQuestionConfirm");
    });
}

void sendQuestion(GameDevice& master, const std::vector<GameDevice*>& everyone) {
    master.call([](Driver& d) { d.tap("RoomCanvas/GetQuestionCanvasShow/ConfirmButton"); });
    // The master is not added here, so callers list him too. A device left out may still lack the
    // question when the test goes on.
    for (auto* device : everyone) ASSERT_TRUE(waitShown(*device, "RoomCanvas/StartAnswerButton"));
}

void answer(GameDevice& device, const std::string& text) {
    device.call([&](Driver& d) {
        d.tap("RoomCanvas/StartAnswerButton");
        d.type("RoomCanvas/AnswerNowCanvas/AnsweringInput", text);
        d.tap("RoomCanvas/AnswerNowCanvas/FinishButton");
    });
}

bool waitReadyMarks(GameDevice& master, const std::vector<bool>& ready) {
    return waitFor(master, [&](Driver& d) {
        // Index i is the card position, and only full opacity counts as ready. {false, true} wants
        // card 0 below 1.0 and card 1 at 1.0; cards past the end of the list are not looked at.
        for (std::size_t i = 0; i < ready.size(); ++i)
            if ((alpha(d, cardPart(static_cast<int>(i), "Ready")) == 1.0f) != ready[i]) return false;
        return true;
    });
}

void nextCheck(GameDevice& master) {
    // Call `waitReadyMarks` first: the check works with what has reached the master by then. The 5
    // s also count towards a running time limit.
    master.call([](Driver& d) { d.advance(Seconds(5)); });
}

void openReveal(const std::vector<GameDevice*>& everyone) {
    for (auto* device : everyone) {
        ASSERT_TRUE(waitShown(*device, "RoomCanvas/OpeningWarning"));
        // The notice must be up before the clock moves, or the 1.5 s could pass before the delay
        // has begun. Each device needs its own advance because no clock moves another.
        device->call([](Driver& d) { d.advance(Seconds(1.5)); });
        ASSERT_TRUE(waitShown(*device, "RoomCanvas/ShowAnswerCanvas"));
    }
}

GameDevice& PlayFixture::player(const std::string& name, GameDeviceOptions options) {
    // Devices with one seed would draw the same user ids and lock each other out.
    options.seed += 1000 * players_++;
    auto& device = addDevice(std::move(options));
    setProfile(device, name);
    return device;
}

// `names` must not be empty, since the first device creates the room. Joining in order makes the
// index in the returned list equal the card position, which the tests rely on. The check is an
// EXPECT because a function returning a value cannot use ASSERT.
std::vector<GameDevice*> PlayFixture::seat(const std::vector<std::string>& names, RoomChoice choice) {
    std::vector<GameDevice*> devices;
    for (auto& name : names) devices.push_back(&player(name));
    createRoom(*devices[0], choice);
    for (std::size_t i = 1; i < devices.size(); ++i) joinRoomByName(*devices[i], choice.name);
    for (auto* device : devices) EXPECT_TRUE(settleCards(*device, names));
    return devices;
}

bool settleCards(GameDevice& device, const std::vector<std::string>& names) {
    bool published = waitFor(device, [&](Driver&) {
        const Room* r = MainControl::_instance->client->currentRoom();
        if (!r || r->players.size() != names.size()) return false;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (r->players[i].properties.getString("name") != names[i]) return false;
        return true;
    });
    if (!published) return false;
    return device.call([&](Driver& d) {
        // These 3 s stay on the device's clock, so a test that counts seconds has to include them.
        d.advance(Seconds(3));
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!d.shown(cardPart(static_cast<int>(i), "PeopleName")) ||
                d.label(cardPart(static_cast<int>(i), "PeopleName")) != names[i])
                return false;
        // The card after the last name must be empty: for two names that is card 2, which catches
        // a card left over from a player who has gone.
        return !d.shown(cardPart(static_cast<int>(names.size()), "PeopleName"));
    });
}

}  // namespace qa::testing
