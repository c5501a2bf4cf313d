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
        allowCallLater("Ping", [this] { note("Ping"); });
    }
    void onCreated() override { note("onCreated"); }
    void onEnabled() override { note("onEnabled"); }
    void onDisabled() override { note("onDisabled"); }
    void onFirstFrame() override { note("onFirstFrame"); }
    void onFrame() override { note("onFrame"); }
    void onQuit() override { note("onQuit"); }
    void onDestroyed() override { note("onDestroyed"); }

private:
    void note(const char* what) { journal().push_back(object().name() + "." + what); }
};

}  // namespace qa::test
