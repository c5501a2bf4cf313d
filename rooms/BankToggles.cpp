/*
 * Walks the bank table with one index shared by table row, toggle and result, so slot i means the
 * same bank in each of the three functions.
 */
#include "rooms/BankToggles.h"

#include "platform/core/Components.h"
#include "platform/core/SceneObject.h"

namespace qa {

BankToggles requireBankToggles(const SceneObject& group) {
    BankToggles toggles{};
    for (std::size_t i = 0; i < bankCount; ++i) toggles[i] = &group.require(banks[i].toggle).requireToggle();
    return toggles;
}

BankChoice chosenBanks(const BankToggles& toggles, bool coupleRoom) {
    BankChoice chosen{};
    // A toggle that is on for a bank the room type does not allow still yields false.
    for (std::size_t i = 0; i < bankCount; ++i) chosen[i] = banks[i].fits(coupleRoom) && toggles[i]->isOn();
    return chosen;
}

void showFittingBanks(const BankToggles& toggles, bool coupleRoom) {
    for (std::size_t i = 0; i < bankCount; ++i)
        if (banks[i].rooms != BankRooms::every) toggles[i]->owner->setShown(banks[i].fits(coupleRoom));
}

}  // namespace qa
