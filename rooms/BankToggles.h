#pragma once
// A group of bank toggles in a dialog or on the room screen: one toggle per row of the bank
// table, found under the group by the row's `toggle` name and kept in the table's order, so
// the dialogs and the room screen read and show every bank the same way. Main thread only.

#include "questions/Banks.h"

#include <array>

namespace qa {

class SceneObject;
class Toggle;

using BankToggles = std::array<Toggle*, bankCount>;

// Fails fast, as every scene field does, with the path of a toggle the group lacks.
BankToggles requireBankToggles(const SceneObject& group);

// The banks whose toggle is on among those that fit the room type; the others stay off.
BankChoice chosenBanks(const BankToggles& toggles, bool coupleRoom);

// A bank that only some room types allow is offered only in those.
void showFittingBanks(const BankToggles& toggles, bool coupleRoom);

}  // namespace qa
