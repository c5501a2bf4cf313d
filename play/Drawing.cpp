// The master's draw and send (RoomControl): a bank among those the room allows, each as often as
// its weight in the bank table, then a row at random from the device's random source.

#include "app/MainControl.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/roomclient/RoomClient.h"
#include "play/PlayShared.h"
#include "protocol/RoomProtocol.h"
#include "questions/QuestionBank.h"
#include "questions/Rows.h"
#include "rooms/RoomControl.h"

#include <vector>

namespace qa {

namespace {

// Each bank the room allows and its type fits, as often as its weight.
std::vector<const Bank*> allowedEntries(const PropertyMap& roomProperties) {
    const bool couple = roomProperties.getBool(protocol::room::isCoupleRoom);
    std::vector<const Bank*> entries;
    for (const auto& bank : banks)
        if (bank.fits(couple) && roomProperties.getBool(bank.lobbyKey))
            entries.insert(entries.end(), static_cast<std::size_t>(bank.weight), &bank);
    return entries;
}

}  // namespace

void RoomControl::GetQuestion() {
    auto entries = allowedEntries(NowroomPropert);
    if (entries.empty() || !QuestionBank::_instance) return;
    auto& random = Device::current().random();
    const Bank& entry = *entries[random.below(static_cast<int>(entries.size()))];
    const auto& rows = QuestionBank::_instance->listOf(entry);
    if (!rows || rows->empty()) return;
    int c = random.below(static_cast<int>(rows->size()));
    std::string text((*rows)[c]);
    auto& main = *MainControl::_instance;
    int players = main.getPlayerCount();
    if (entry.namesPartner && !NowroomPropert.getBool(protocol::room::isCoupleRoom) && players > 0) {
        int p = random.below(players);
        text += "\n对方指 " + std::to_string(p + 1) + " " + main.getPlayerName(p);
    }
    QuestionText = text + std::string(entry.sourceLine);
    QuestionIndexInSave = questionKey(entry.keyPrefix, static_cast<std::size_t>(c));
    GetQuestionCanvasShow->setShown(true);
    getQuestionConfirm->text = QuestionText;
}

void RoomControl::TellQuestiontoOther() {
    auto& main = *MainControl::_instance;
    log().info("告诉大家准备好了");
    main.timeUpAt.reset();
    if (main.isTimeLimit)
        main.timeUpAt = Device::current().clock().now() + DeviceClock::toDeviceTime(Seconds(protocol::timeUpSeconds));
    main.ChangeRoomQuestionCustomproperties(play::questionState(true, QuestionText, QuestionIndexInSave));
    GetQuestionCanvasShow->setShown(false);
    GetQuestionButton->setShown(false);
    main.isTimeCount = true;
    main.FiveCountNow = true;
    ++questionsSent;
    if (!main.isTimeLimit) return;
    timeUpIn(DeviceClock::toDeviceTime(Seconds(protocol::timeUpSeconds)));
}

}  // namespace qa
