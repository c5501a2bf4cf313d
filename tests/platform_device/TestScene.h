/*
 * Builds the small scene that device tests drive. Loading it registers one behaviour and one named
 * operation, parses the inline JSON into the device's scene and then starts the device. A tap on
 * the button runs the operation, which reaches the live counter through its thread-local pointer
 * and updates the prefs, the panel and the label.
 */
#pragma once
// A tiny game for device tests: a counter behaviour with a thread-local instance, a button
// bound to it, a hidden panel, and a hidden full-screen cover that blocks taps when shown.

#include "platform/core/Behaviour.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneLoader.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"

#include <filesystem>
#include <random>

namespace qa::test {

class Counter : public Behaviour {
public:
    static inline thread_local Counter* _instance = nullptr;
    explicit Counter(SceneObject& owner) : Behaviour(owner) {}
    ~Counter() override {
        // Clear the pointer only while it is still ours: a newer Counter may have replaced it in
        // onCreated().
        if (_instance == this) _instance = nullptr;
    }
    void onCreated() override { _instance = this; }
    void Add() {
        ++taps;
        Device::current().prefs().setInt("Taps", taps);
        object().require("Panel").setShown(true);
        object().require("Panel/Text").requireLabel().text = "第" + std::to_string(taps) + "次";
    }
    int taps = 0;
};

inline void loadCounterScene(Device& device) {
    // Built once and shared by every device loaded later. The operation captures nothing and reads
    // _instance at tap time, so it finds the current scene's Counter.
    static Registry registry = [] {
        Registry r;
        r.behaviour<Counter>("Counter");
        r.operation("Counter.Add", [] { Counter::_instance->Add(); });
        return r;
    }();
    static PictureCatalog pictures;
    loadSceneText(device.scene(), "counter.json", R"({"name": "Game", "behaviours": ["Counter"], "children": [
        {"name": "AddButton", "rect": [10, 10, 200, 60], "button": {"op": "Counter.Add"}},
        {"name": "Name Field", "rect": [10, 100, 200, 60], "input": {"limit": 4}},
        {"name": "Switch", "rect": [10, 200, 60, 60], "image": {"color": "#FF000080"}, "toggle": {"on": true}},
        {"name": "Panel", "active": false, "children": [{"name": "Text", "label": {"text": ""}}]},
        {"name": "Cover", "active": false, "rect": [0, 0, 1280, 720], "group": {"alpha": 0.5},
         "image": {"color": "#FFFFFF"}}
    ]})",
                  registry, pictures);
    device.start();
}

inline std::filesystem::path freshFolder(const char* tag) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("qagame-") + tag + "-" + std::to_string(std::random_device{}()));
    // The returned path does not exist yet; this only clears a leftover of the same name.
    std::filesystem::remove_all(dir);
    return dir;
}

}  // namespace qa::test
