#include "platform/core/Task.h"

namespace qa {
namespace {
thread_local TaskRegistry* currentRegistry = nullptr;
thread_local TaskFailureHandler failureHandler;
}  // namespace

TaskRegistry::~TaskRegistry() {
    // Frames still suspended when their device ends can never be resumed; free them here.
    auto pending = std::move(live_);
    for (void* address : pending) std::coroutine_handle<>::from_address(address).destroy();
}

TaskRegistry* TaskRegistry::current() { return currentRegistry; }
void TaskRegistry::setCurrent(TaskRegistry* registry) { currentRegistry = registry; }

void setTaskFailureHandler(TaskFailureHandler handler) { failureHandler = std::move(handler); }

void reportTaskFailure(std::exception_ptr error) {
    if (failureHandler) failureHandler(error);
}

}  // namespace qa
