/*
 * Holds controller factories and named operations, and turns an operation's name into a callable.
 * A name may have a plain form, an integer form or both, and bind picks by whether an argument is
 * given; on failure it returns an empty function and puts the reason in whyNot.
 */
#include "platform/core/Registry.h"

namespace qa {

void Registry::operation(const std::string& name, std::function<void()> op) { operations_[name].plain = std::move(op); }

void Registry::operationWithInt(const std::string& name, std::function<void(int)> op) {
    operations_[name].withInt = std::move(op);
}

const Registry::Factory* Registry::factory(const std::string& name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : &it->second;
}

std::function<void()> Registry::bind(const std::string& name, std::optional<int> argument, std::string& whyNot) const {
    auto it = operations_.find(name);
    if (it == operations_.end()) {
        whyNot = "unknown operation \"" + name + "\"";
        return {};
    }
    const auto& op = it->second;
    // Tests presence, not value, so an argument of 0 still selects the integer form.
    if (argument) {
        if (!op.withInt) {
            whyNot = "operation \"" + name + "\" takes no argument";
            return {};
        }
        return [f = op.withInt, a = *argument] { f(a); };
    }
    if (!op.plain) {
        whyNot = "operation \"" + name + "\" needs an integer argument";
        return {};
    }
    return op.plain;
}

}  // namespace qa
