#pragma once
// The enter-room dialog: one per device, attached to "EnterRoomCanvas", reached through
// `_instance`. It enters a room by its exact name or asks for a random room matching the
// player's wishes; MainControl does the joining. Scene fields are plain pointers into the
// tree, resolved when the dialog is created. Main thread only.

#include "platform/core/Behaviour.h"
#include "platform/core/Components.h"
#include "rooms/BankToggles.h"

#include <array>
#include <string>

namespace qa {

class EnterRoomControl : public Behaviour {
public:
    explicit EnterRoomControl(SceneObject& owner);
    ~EnterRoomControl() override;

    Toggle* SearchEnter = nullptr;  // on: by name; off: random entry
    InputField* RoomName = nullptr;
    SceneObject* EnterRoomCanvas = nullptr;
    SceneObject* Warning = nullptr;
    Label* WarningText = nullptr;
    Toggle* CoupleRoom = nullptr;
    BankToggles HasBank{};  // must-have wish per bank
    BankToggles NoBank{};   // must-not-have wish per bank
    static inline thread_local EnterRoomControl* _instance = nullptr;

    void onCreated() override;
    void EnterRoomButtonDown();
    void SearchEntry();
    void RandomEntry();
    void WarningShow(const std::string& warningtip);
};

}  // namespace qa
