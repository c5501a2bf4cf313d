/*
 * Reads the create-room form, refuses it with a notice when the name is empty or no bank is
 * chosen, and otherwise passes the settings to MainControl. Confirming first refreshes the bank
 * flags from the toggles, because both the check and the hand-over use those fields.
 */
#include "rooms/CreatRoom.h"

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"

namespace qa {

CreatRoom::CreatRoom(SceneObject& owner) : Behaviour(owner) {
    RoomNameInputfield = &owner.require("RoomNameInputfield").requireInput();
    WarningCanvas = &owner.require("WarningCanvas");
    WarningText = &owner.require("WarningCanvas/WarningText").requireLabel();
    CoupleRoom = &owner.require("CoupleRoom").requireToggle();
    // Same order as QuestionBankToggles, which getQuestionBank reads by index.
    const char* banks[] = {"PersonalBank", "CoupleBank", "MarryBank", "PartyBank"};
    auto& toggles = owner.require("QuestionBankToggles");
    for (std::size_t i = 0; i < QuestionBankToggles.size(); ++i)
        QuestionBankToggles[i] = &toggles.require(banks[i]).requireToggle();
    PartyNumber = &owner.require("PartyNumber").requireDropdown();
    RandomEntry = &owner.require("RandomEntry").requireToggle();
}

CreatRoom::~CreatRoom() {
    if (_instance == this) _instance = nullptr;
}

void CreatRoom::onCreated() { _instance = this; }

void CreatRoom::getQuestionBank() {
    // The flags outlive a confirmation, so without this reset a switch from couple to party room
    // would keep MarryBank on.
    PersonalBank = CoupleBank = MarryBank = PartyBank = false;
    PersonalBank = QuestionBankToggles[0]->isOn();
    CoupleBank = QuestionBankToggles[1]->isOn();
    // Only the bank that fits the room type is read; the other stays off whatever its toggle shows.
    if (CoupleRoom->isOn())
        MarryBank = QuestionBankToggles[2]->isOn();
    else
        PartyBank = QuestionBankToggles[3]->isOn();
}

void CreatRoom::ConfirmButtonDown() {
    getQuestionBank();
    if (RoomNameInputfield->text.empty()) {
        WarningShow("房间名字不能为空");
        return;
    }
    if (!PersonalBank && !CoupleBank && !MarryBank && !PartyBank) {
        WarningShow("题库不能为空");
        return;
    }
    roomName = RoomNameInputfield->text;
    // Option 0 gives 3 players and option 3 gives 6, as many as RoomControl has card slots.
    if (CoupleRoom->isOn())
        RoomSize = 2;
    else if (PartyNumber->value >= 0 && PartyNumber->value <= 3)
        RoomSize = PartyNumber->value + 3;
    roomEntryWay = RandomEntry->isOn();
    auto& main = *MainControl::_instance;
    // CreateRoom takes no arguments and builds the room from the members filled here, so this call
    // has to come first.
    main.getRoomDegitalChange(roomName, RoomSize, roomEntryWay, PersonalBank, CoupleBank, MarryBank, PartyBank);
    main.CreateRoom();
}

void CreatRoom::WarningShow(const std::string& warningText) {
    WarningCanvas->setShown(true);
    WarningText->text = warningText;
}

}  // namespace qa
