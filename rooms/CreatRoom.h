#pragma once
// The create-room dialog: one per device, attached to "CreatRoomCanvas", reached through
// `_instance`. It validates the player's choices and hands them to MainControl, which creates
// the room; the dialog stays open until the room screen replaces it. Scene fields are plain
// pointers into the tree, resolved when the dialog is created. Main thread only.

#include "platform/core/Behaviour.h"
#include "platform/core/Components.h"
#include "rooms/BankToggles.h"

#include <array>
#include <cstdint>
#include <string>

namespace qa {

class CreatRoom : public Behaviour {
public:
    explicit CreatRoom(SceneObject& owner);
    ~CreatRoom() override;

    std::string roomName;
    std::int32_t RoomSize = 0;
    bool roomEntryWay = false;
    BankChoice chosenBanks{};  // by row of the bank table; the four banks under their own names:
    bool& PersonalBank = chosenBanks[bankIndex("personal")];
    bool& CoupleBank = chosenBanks[bankIndex("couple")];
    bool& MarryBank = chosenBanks[bankIndex("marriage")];
    bool& PartyBank = chosenBanks[bankIndex("party")];
    InputField* RoomNameInputfield = nullptr;
    SceneObject* WarningCanvas = nullptr;
    Label* WarningText = nullptr;
    Toggle* CoupleRoom = nullptr;
    BankToggles QuestionBankToggles{};
    Dropdown* PartyNumber = nullptr;  // option i means i + 3 players
    Toggle* RandomEntry = nullptr;
    static inline thread_local CreatRoom* _instance = nullptr;

    void onCreated() override;
    void ConfirmButtonDown();
    void getQuestionBank();
    void WarningShow(const std::string& warningText);
};

}  // namespace qa
