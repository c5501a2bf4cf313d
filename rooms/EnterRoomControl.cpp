/*
 * Turns the dialog's fields into one of two requests to MainControl: entry by trimmed name, or a
 * property map for a random match. The SearchEnter toggle picks the path at the moment the button
 * is pressed. The map always carries the room type, but a bank only where the player expressed a
 * wish.
 */
#include "rooms/EnterRoomControl.h"
#include "platform/core/Utf8.h"

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"
#include "protocol/RoomProtocol.h"

namespace qa {

EnterRoomControl::EnterRoomControl(SceneObject& owner) : Behaviour(owner) {
    SearchEnter = &owner.require("SearchEnter").requireToggle();
    RoomName = &owner.require("RoomName").requireInput();
    EnterRoomCanvas = &owner;
    Warning = &owner.require("Warning");
    WarningText = &owner.require("Warning/WarningText").requireLabel();
    CoupleRoom = &owner.require("CoupleRoom").requireToggle();
    HasBank = requireBankToggles(owner.require("HasBank"));
    NoBank = requireBankToggles(owner.require("NoBank"));
}

EnterRoomControl::~EnterRoomControl() {
    if (_instance == this) _instance = nullptr;
}

void EnterRoomControl::onCreated() { _instance = this; }

void EnterRoomControl::EnterRoomButtonDown() {
    if (SearchEnter->isOn())
        SearchEntry();
    else
        RandomEntry();
}

void EnterRoomControl::SearchEntry() {
    const std::string typedName = utf8::trimBlanks(RoomName->text);
    // Input made only of blanks is empty after trimming and stops here with the warning.
    if (typedName.empty()) {
        WarningShow("房间名不能为空");
        return;
    }
    MainControl::_instance->EntryRoomByName(typedName);
}

void EnterRoomControl::RandomEntry() {
    namespace room = protocol::room;
    const bool couple = CoupleRoom->isOn();
    // With HasBank on for one fitting bank and NoBank on for another, the map holds true under the
    // first key and false under the second. A bank with both toggles off stays out of the map.
    PropertyMap match;
    match.set(room::isCoupleRoom, couple);
    // A wish names a bank when either of its toggles is on; the must-have toggle decides its value.
    // A bank the room type does not allow is never wished for.
    for (std::size_t i = 0; i < bankCount; ++i)
        if (banks[i].fits(couple) && (HasBank[i]->isOn() || NoBank[i]->isOn()))
            match.set(banks[i].lobbyKey, HasBank[i]->isOn());
    MainControl::_instance->EntryRoomByProop(std::move(match));
}

void EnterRoomControl::WarningShow(const std::string& warningtip) {
    Warning->setShown(true);
    WarningText->text = warningtip;
}

}  // namespace qa
