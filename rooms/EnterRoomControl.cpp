/*
 * Turns the enter-room form into one of two join requests to MainControl. SearchEnter picks
 * between a typed name, refused here when empty, and a property map built from the room type and
 * the bank toggles. When a join fails later, MainControl reports it through this dialog's
 * WarningShow.
 */
#include "rooms/EnterRoomControl.h"

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"
#include "protocol/RoomProtocol.h"

namespace qa {

namespace {
constexpr const char* bankNames[] = {"PersonalBank", "CoupleBank", "MarryBank", "PartyBank"};
}  // namespace

EnterRoomControl::EnterRoomControl(SceneObject& owner) : Behaviour(owner) {
    SearchEnter = &owner.require("SearchEnter").requireToggle();
    RoomName = &owner.require("RoomName").requireInput();
    EnterRoomCanvas = &owner;
    Warning = &owner.require("Warning");
    WarningText = &owner.require("Warning/WarningText").requireLabel();
    CoupleRoom = &owner.require("CoupleRoom").requireToggle();
    // Both groups hold toggles with the same four names, so one index addresses the same bank in
    // HasBank and NoBank, as RandomEntry expects.
    auto& has = owner.require("HasBank");
    auto& no = owner.require("NoBank");
    for (std::size_t i = 0; i < HasBank.size(); ++i) {
        HasBank[i] = &has.require(bankNames[i]).requireToggle();
        NoBank[i] = &no.require(bankNames[i]).requireToggle();
    }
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
    if (RoomName->text.empty()) {
        WarningShow("房间名不能为空");
        return;
    }
    MainControl::_instance->EntryRoomByName(RoomName->text);
}

void EnterRoomControl::RandomEntry() {
    namespace room = protocol::room;
    const bool couple = CoupleRoom->isOn();
    PropertyMap match;
    match.set(room::isCoupleRoom, couple);
    // A wish names a bank when either of its toggles is on; the must-have toggle decides its value.
    auto wish = [&](std::size_t bank, const char* key) {
        if (HasBank[bank]->isOn() || NoBank[bank]->isOn()) match.set(key, HasBank[bank]->isOn());
    };
    // For each bank, only NoBank on stores false, both on stores true, and both off leaves the key
    // out of the map.
    wish(0, room::PersonalBank);
    wish(1, room::CoupleBank);
    // A couple search ignores a party toggle left on, and a party search ignores a marriage one.
    if (couple)
        wish(2, room::MarryBank);
    else
        wish(3, room::PartyBank);
    MainControl::_instance->EntryRoomByProop(std::move(match));
}

void EnterRoomControl::WarningShow(const std::string& warningtip) {
    Warning->setShown(true);
    WarningText->text = warningtip;
}

}  // namespace qa
