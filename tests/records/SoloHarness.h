#pragma once
// One game device (the shared fixture's, set up as qagame sets one up) for the tests of the
// solo screen and the personal record. `play` runs a test's body on the device's thread, where
// the helpers act through the driver as a player would; frames run only when the body asks.

#include "tests/game_support/GameFixture.h"

#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"

#include <functional>

namespace qa::testing {

class SoloHarness : public GameFixture {
protected:
    void SetUp() override { device_ = &addDevice(); }

    void play(const std::function<void()>& body) {
        device_->call([&](Driver& d) {
            driver_ = &d;
            body();
            driver_ = nullptr;
        });
    }

public:  // for the tables of cases, which drive the screens through these
    Driver& d() { return *driver_; }
    Device& device() { return Device::current(); }
    Prefs& prefs() { return Device::current().prefs(); }

private:
    GameDevice* device_ = nullptr;
    Driver* driver_ = nullptr;
};

}  // namespace qa::testing
