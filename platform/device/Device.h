#pragma once
// One device: what a phone running the game holds. It owns the main-thread queue (an asio
// io_context that the room client's sockets and every background completion post to), the
// clock, the random source, the delayed calls, the scene, the preferences store and the log.
// A device is bound to the thread that creates it: its controllers' `_instance`s are
// thread-local, so several devices can live in one test process, one thread each.
//
// One frame: run what was posted to the main thread, move the clock, run due delayed calls,
// resume per-frame tasks, run the behaviours' first-frame and per-frame callbacks, remove destroyed objects, commit the
// frame's preference writes in one transaction. The frame never waits on the network.

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

namespace qa {

class Prefs;

struct DeviceOptions {
    std::filesystem::path dataDir;
    DeviceClock::Mode clock = DeviceClock::Mode::Wall;
    std::optional<std::uint64_t> seed;
    bool logToStderr = true;
    std::string name = "qagame";
};

class Device {
public:
    explicit Device(DeviceOptions options);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The device of the calling thread; an error outside any device.
    static Device& current();

    boost::asio::io_context& io() { return io_; }
    DeviceClock& clock() { return clock_; }
    DeviceRandom& random() { return random_; }
    Scheduler& scheduler() { return scheduler_; }
    Scene& scene() { return *scene_; }
    Prefs& prefs() { return *prefs_; }
    CapturedLog& capturedLog() { return *capture_; }
    const DeviceOptions& options() const { return options_; }

    // Announces the loaded scene: onCreated of every behaviour, then onEnabled where shown.
    void start();
    void frame();
    std::uint64_t frames() const { return frames_; }

    void requestQuit() { quitRequested_ = true; }
    // The window's close button: the game's own quit decides (it may ask the player first);
    // without one set, the app quits.
    void requestClose() { closeHandler_ ? closeHandler_() : requestQuit(); }
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    bool quitRequested() const { return quitRequested_; }
    // App quit, then destruction of every object: the order the controllers rely on.
    void shutdown();

    // Services the game reaches through the device (room client factory, downloader, ...).
    template <typename T>
    void provide(std::shared_ptr<T> service) {
        services_[typeid(T)] = std::move(service);
    }
    template <typename T>
    T& service() const {
        auto it = services_.find(typeid(T));
        if (it == services_.end()) throw std::logic_error(std::string("device has no service ") + typeid(T).name());
        return *static_cast<T*>(it->second.get());
    }
    template <typename T>
    bool has() const {
        return services_.count(typeid(T)) != 0;
    }

private:
    void bindThread();

    DeviceOptions options_;
    std::shared_ptr<CapturedLog> capture_;
    std::shared_ptr<spdlog::logger> logger_;
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    DeviceClock clock_;
    DeviceRandom random_;
    Scheduler scheduler_;
    std::unique_ptr<TaskRegistry> tasks_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Scene> scene_;
    std::map<std::type_index, std::shared_ptr<void>> services_;
    std::uint64_t frames_ = 0;
    bool quitRequested_ = false;
    std::function<void()> closeHandler_;
    bool shutDown_ = false;
};

}  // namespace qa
