/*
 * Reads and checks the create-room form, then passes it on. Confirming collects the banks, tests
 * the name and then the banks, and stores name, size and entry way once both tests pass.
 * MainControl gets these values before CreateRoom is called, because that call takes no arguments.
 */
#include "rooms/CreatRoom.h"
#include "platform/core/Utf8.h"

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"

#include <algorithm>

namespace qa {

CreatRoom::CreatRoom(SceneObject& owner) : Behaviour(owner) {
    RoomNameInputfield = &owner.require("RoomNameInputfield").requireInput();
    WarningCanvas = &owner.require("WarningCanvas");
    WarningText = &owner.require("WarningCanvas/WarningText").requireLabel();
    CoupleRoom = &owner.require("CoupleRoom").requireToggle();
    QuestionBankToggles = requireBankToggles(owner.require("QuestionBankToggles"));
    PartyNumber = &owner.require("PartyNumber").requireDropdown();
    RandomEntry = &owner.require("RandomEntry").requireToggle();
}

CreatRoom::~CreatRoom() {
    // Clears the pointer only if it still refers to this dialog, so one registered later is kept.
    if (_instance == this) _instance = nullptr;
}

void CreatRoom::onCreated() { _instance = this; }

// The qa:: prefix is needed because the member chosenBanks hides the free function of that name.
void CreatRoom::getQuestionBank() { chosenBanks = qa::chosenBanks(QuestionBankToggles, CoupleRoom->isOn()); }

void CreatRoom::ConfirmButtonDown() {
    getQuestionBank();
    // "周末派对 " and "周末派对" are one room to the players who type them.
    const std::string typedName = utf8::trimBlanks(RoomNameInputfield->text);
    if (typedName.empty()) {
        WarningShow("房间名字不能为空");
        return;
    }
    if (std::find(chosenBanks.begin(), chosenBanks.end(), true) == chosenBanks.end()) {
        WarningShow("题库不能为空");
        return;
    }
    roomName = typedName;
    // Option 2 gives 5 players; a value outside 0 to 3 leaves RoomSize as it was.
    if (CoupleRoom->isOn())
        RoomSize = 2;
    else if (PartyNumber->value >= 0 && PartyNumber->value <= 3)
        RoomSize = PartyNumber->value + 3;
    roomEntryWay = RandomEntry->isOn();
    auto& main = *MainControl::_instance;
    main.getRoomDegitalChange(roomName, RoomSize, roomEntryWay, chosenBanks);
    main.CreateRoom();
}

void CreatRoom::WarningShow(const std::string& warningText) {
    WarningCanvas->setShown(true);
    WarningText->text = warningText;
}

}  // namespace qa
