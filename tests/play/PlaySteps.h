#pragma once
// Steps of a question round as the players take them, on top of the shared game fixture:
// named players seated in one room, the master drawing and sending, players answering, the
// master's clock moved to his next readiness check, every device's clock moved to the reveal.
// Everything acts through the headless driver; reads of what the driver cannot see (the
// opacity of a card's marks, how often a sound played, the stored answers) go through the
// device's own scene and store, on its thread.

#include "platform/core/Components.h"
#include "tests/game_support/GameFixture.h"

#include <string>
#include <vector>

namespace qa::testing {

inline constexpr const char* room = "RoomCanvas/";

std::string card(int position);                               // "RoomCanvas/PeopleCard (2)"
std::string cardPart(int position, const std::string& part);  // "RoomCanvas/PeopleCard (2)/Ready"
float alpha(Driver& d, const std::string& path);              // of the object's opacity group
int timesPlayed(Driver& d, const std::string& path);          // of the object's sound
Color imageColor(Driver& d, const std::string& path);         // of the object's image
// The "Answer" property of the player at this list position, in the device's room mirror.
std::string publishedAnswer(Driver& d, int position);
std::string storedText(GameDevice& device, const std::string& key);
int storedInt(GameDevice& device, const std::string& key);

// Stores a profile through the editor: this name, "<name>的签名", male, the first built-in avatar.
void setProfile(GameDevice& device, const std::string& name);

// Switches the time limit on in the master's room settings and waits until the header shows it.
void turnOnTimeLimit(GameDevice& master);
// Draws on the master's device and returns the drawn text shown in the drawing dialog.
std::string drawQuestion(GameDevice& master);
// Confirms the drawn question and waits until every device shows the answer button.
void sendQuestion(GameDevice& master, const std::vector<GameDevice*>& everyone);
// Opens the answering panel, types and finishes.
void answer(GameDevice& device, const std::string& text);
// Waits until the master's cards show these players ready (true) or not ready (false).
bool waitReadyMarks(GameDevice& master, const std::vector<bool>& ready);
// Waits until the device's room mirror holds these players with their published names, then
// lets the delayed card refreshes of the joins run: the cards show exactly these names.
bool settleCards(GameDevice& device, const std::vector<std::string>& names);
// Moves the master's clock to his next periodic readiness check.
void nextCheck(GameDevice& master);
// Waits for the opening notice on every device, then moves each clock past the 1.5 s.
void openReveal(const std::vector<GameDevice*>& everyone);

class PlayFixture : public GameFixture {
protected:
    // One device per name, each with its profile; the first creates the room, the others join
    // in order and every device waits until it shows a card for everybody.
    std::vector<GameDevice*> seat(const std::vector<std::string>& names, RoomChoice choice);
    // A device with its profile stored; each gets its own random seed.
    GameDevice& player(const std::string& name, GameDeviceOptions options = {});

private:
    std::uint64_t players_ = 0;
};

}  // namespace qa::testing
