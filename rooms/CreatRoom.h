#pragma once
// The create-room dialog: one per device, attached to "CreatRoomCanvas", reached through
// `_instance`. It validates the player's choices and hands them to MainControl, which creates
// the room; the dialog stays open until the room screen replaces it. Scene fields are plain
// pointers into the tree, resolved when the dialog is created. Main thread only.

#include "platform/core/Behaviour.h"
#include "platform/core/Components.h"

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
    bool PersonalBank = false;
    bool CoupleBank = false;
    bool MarryBank = false;
    bool PartyBank = false;
    InputField* RoomNameInputfield = nullptr;
    SceneObject* WarningCanvas = nullptr;
    Label* WarningText = nullptr;
    Toggle* CoupleRoom = nullptr;
    std::array<Toggle*, 4> QuestionBankToggles{};  // personal, couple, marriage, party
    Dropdown* PartyNumber = nullptr;               // option i means i + 3 players
    Toggle* RandomEntry = nullptr;
    static inline thread_local CreatRoom* _instance = nullptr;

    void onCreated() override;
    void ConfirmButtonDown();
    void getQuestionBank();
    void WarningShow(const std::string& warningText);
};

}  // namespace qa
