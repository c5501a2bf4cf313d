#pragma once
// Turns an operation of a single-instance controller into a control binding: the binding
// reaches the controller through its `_instance` at the moment the control is used, on the
// device whose thread runs it. A Task that the operation starts goes on by itself.

#include "platform/core/Registry.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace qa {

template <typename T>
T& instanceOf(const char* className) {
    if (!T::_instance) throw std::logic_error(std::string("no ") + className + " on this device");
    return *T::_instance;
}

template <typename T, typename R>
void bindOp(Registry& registry, const char* className, const char* opName, R (T::*op)()) {
    registry.operation(std::string(className) + "." + opName, [className, op] { (instanceOf<T>(className).*op)(); });
}

template <typename T, typename R>
void bindOpWithInt(Registry& registry, const char* className, const char* opName, R (T::*op)(std::int32_t)) {
    registry.operationWithInt(std::string(className) + "." + opName,
                              [className, op](int value) { (instanceOf<T>(className).*op)(value); });
}

}  // namespace qa
