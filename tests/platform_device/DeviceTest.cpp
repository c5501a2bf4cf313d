/*
 * Runs whole devices, each with its own folder, and acts on them through a driver that works with
 * object paths. The tests check that stored values outlive a device, that the driver refuses
 * impossible actions, and that devices on separate threads share no state. Each test deletes its
 * folders at the end.
 */
#include "TestScene.h"

#include "platform/device/DeviceThread.h"
#include "platform/device/Driver.h"

#include <gtest/gtest.h>

namespace qa::test {
namespace {

TEST(Device, AFramesWritesAreStoredAndSurviveTheDevice) {
    auto dir = freshFolder("device");
    {
        Device device({dir, DeviceClock::Mode::Manual, 1, false, "d"});
        loadCounterScene(device);
        Driver driver(device);
        driver.tap("Game/AddButton");
        driver.tap("Game/AddButton");
        driver.frames(1);
        EXPECT_EQ(driver.label("Game/Panel/Text"), "第2次");
    }
    // The device is gone by now, so the 2 can only come from the file it left behind.
    auto reopened = Prefs::open(dir / "prefs.sqlite3");
    EXPECT_EQ(reopened->getInt("Taps"), 2);
    std::filesystem::remove_all(dir);
}

TEST(Driver, RefusesWhatAPlayerCouldNotReach) {
    auto dir = freshFolder("driver");
    Device device({dir, DeviceClock::Mode::Manual, 1, false, "d"});
    loadCounterScene(device);
    Driver driver(device);
    EXPECT_THROW(driver.tap("Game/Nothing"), DriverError);
    EXPECT_THROW(driver.type("Game/Panel/Text", "x"), DriverError);  // hidden, and not an input
    EXPECT_THROW(driver.tap("Game/Name Field"), DriverError);
    driver.type("Game/Name Field", "一二三四五六");
    // Six characters were typed and four are kept, so the driver's typing is cut like a player's.
    EXPECT_EQ(driver.label("Game/Name Field"), "一二三四");
    EXPECT_FALSE(driver.shown("Game/Panel"));
    EXPECT_THROW(device.clock().advance(Seconds(-1)), std::invalid_argument);
    std::filesystem::remove_all(dir);
}

TEST(DeviceThread, DevicesOnTheirOwnThreadsKeepTheirOwnInstances) {
    auto a = freshFolder("a"), b = freshFolder("b");
    {
        DeviceThread first({a, DeviceClock::Mode::Manual, 1, false, "a"}, loadCounterScene);
        DeviceThread second({b, DeviceClock::Mode::Manual, 2, false, "b"}, loadCounterScene);
        // The function runs on the device's own thread, and call hands back its result.
        first.call([](Driver& d) {
            d.tap("Game/AddButton");
            d.tap("Game/AddButton");
        });
        second.call([](Driver& d) { d.tap("Game/AddButton"); });
        EXPECT_EQ(first.call([](Driver&) { return Counter::_instance->taps; }), 2);
        EXPECT_EQ(second.call([](Driver&) { return Counter::_instance->taps; }), 1);
        // Set on both device threads but null here, so the instance pointer is kept per thread.
        EXPECT_EQ(Counter::_instance, nullptr);  // the test thread has no device
        // An exception thrown on the device thread comes out of call on this one.
        EXPECT_THROW(first.call([](Driver& d) { d.tap("Game/Nothing"); }), DriverError);
    }
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
}

TEST(DeviceThread, ASetupFailureReachesTheCreator) {
    auto dir = freshFolder("fail");
    // Setup runs on the new thread, yet its SceneError leaves the constructor here, so no
    // half-built device is handed out.
    EXPECT_THROW(
        DeviceThread({dir, DeviceClock::Mode::Manual, 1, false, "x"}, [](Device& d) { d.scene().require("Missing"); }),
        SceneError);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qa::test
