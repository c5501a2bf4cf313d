// The scene loader: any text either mounts a tree or throws one SceneError, and a tree that
// loaded can be announced and run for a frame like the device does.

#include <cstdint>
#include <string>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "platform/core/Behaviour.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"

namespace {

using namespace qa;

class Plain final : public Behaviour {
public:
    using Behaviour::Behaviour;
};

// The names the seeds use, as the game registers them.
Registry fuzzRegistry() {
    Registry r;
    for (const char* name : {"MainControl", "ConsentPanel", "RoomControl", "TeachControl"}) r.behaviour<Plain>(name);
    for (const char* name : {"MainControl.Quit", "MainControl.Opening", "ConsentPanel.Confirm"})
        r.operation(name, [] {});
    for (const char* name : {"RoomControl.ChangeAnswers", "TeachControl.ChangePage"})
        r.operationWithInt(name, [](int) {});
    return r;
}

PictureCatalog fuzzPictures() {
    PictureCatalog pictures;
    pictures.add(std::make_shared<const Picture>(Picture{"avatar/03", "avatar/03.png", 0, 0, {}}));
    return pictures;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Registry registry = fuzzRegistry();
    static const PictureCatalog pictures = fuzzPictures();
    Scheduler scheduler;
    DeviceClock clock{DeviceClock::Mode::Manual};
    Scene scene{scheduler, clock};
    try {
        loadSceneText(scene, "fuzz.json", std::string(reinterpret_cast<const char*>(data), size), registry, pictures);
    } catch (const SceneError&) {
        return 0;
    }
    scene.announceCreated();
    scene.runFrame();
    scene.endFrame();
    return 0;
}
