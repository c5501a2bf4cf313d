#pragma once
// A behaviour that writes every callback it receives into a shared journal, so tests can
// check the order in which the scene calls them.

#include "platform/core/Behaviour.h"
#include "platform/core/SceneObject.h"

#include <string>
#include <vector>

namespace qa::test {

inline std::vector<std::string>& journal() {
    static thread_local std::vector<std::string> lines;
    return lines;
}

class Recorder : public Behaviour {
public:
    explicit Recorder(SceneObject& owner) : Behaviour(owner) {
        invokable("Ping", [this] { note("Ping"); });
    }
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void OnDisable() override { note("OnDisable"); }
    void Start() override { note("Start"); }
    void Update() override { note("Update"); }
    void OnApplicationQuit() override { note("Quit"); }
    void OnDestroy() override { note("OnDestroy"); }

private:
    void note(const char* what) { journal().push_back(gameObject().name() + "." + what); }
};

}  // namespace qa::test
