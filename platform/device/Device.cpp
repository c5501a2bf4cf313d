/*
 * Ties the parts of one device to its thread and drives them frame by frame. Construction opens
 * the preferences, builds the scene and binds the thread; start then announces the scene, and
 * frame runs repeatedly until shutdown.
 */
#include "platform/device/Device.h"

#include "platform/prefs/Prefs.h"

#include <stdexcept>

namespace qa {
namespace {
thread_local Device* currentDevice = nullptr;

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace

Device::Device(DeviceOptions options)
    : options_(std::move(options)),
      capture_(std::make_shared<CapturedLog>()),
      logger_(makeDeviceLogger(options_.name, options_.logToStderr, capture_)),
      work_(boost::asio::make_work_guard(io_)),
      clock_(options_.clock),
      random_(options_.seed),
      tasks_(std::make_unique<TaskRegistry>()) {
    std::filesystem::create_directories(options_.dataDir);
    prefs_ = Prefs::open(options_.dataDir / "prefs.sqlite3");
    scene_ = std::make_unique<Scene>(scheduler_, clock_);
    // Bound last, so a constructor that throws earlier leaves no pointer to a dead device.
    bindThread();
}

Device::~Device() {
    shutdown();
    // Suspended tasks go before the io_context, whose pending handlers may still refer to them.
    tasks_.reset();
    // Another device may have been bound to this thread since; its bindings must stay.
    if (currentDevice == this) {
        currentDevice = nullptr;
        TaskRegistry::setCurrent(nullptr);
        setThreadLogger(nullptr);
        setTaskFailureHandler(nullptr);
    }
}

void Device::bindThread() {
    currentDevice = this;
    TaskRegistry::setCurrent(tasks_.get());
    setThreadLogger(logger_);
    setTaskFailureHandler([](std::exception_ptr e) { log().error("task ended by an exception: {}", describe(e)); });
}

Device& Device::current() {
    if (!currentDevice) throw std::logic_error("no device runs on this thread");
    return *currentDevice;
}

void Device::start() { scene_->announceCreated(); }

void Device::frame() {
    // Runs only handlers that are ready, without blocking; the work guard keeps an idle queue from
    // stopping the io_context.
    io_.poll();
    clock_.tick();
    scheduler_.runDue(clock_.now());
    scheduler_.resumeFrameTasks();
    scene_->runFrame();
    scene_->endFrame();
    // Committed last, to include writes made by the steps above.
    prefs_->commitFrame();
    ++frames_;
}

void Device::shutdown() {
    if (shutDown_) return;
    // Set first, so a nested call from a quit callback returns at once.
    shutDown_ = true;
    scene_->announceQuit();
    scene_->destroyAll();
    prefs_->commitFrame();
}

}  // namespace qa
