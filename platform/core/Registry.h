#pragma once
// What a scene file may name: the behaviours it attaches to objects and the operations its
// controls are bound to ("RoomControl.ChangeAnswers" with a fixed 3). The game fills one
// registry at start-up; the loader refuses a file that names anything not registered here,
// or binds an operation with the wrong kind of argument.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qa {

class Behaviour;
class SceneObject;

class Registry {
public:
    using Factory = std::function<std::unique_ptr<Behaviour>(SceneObject&)>;

    template <typename T>
    void behaviour(const std::string& name) {
        factories_[name] = [](SceneObject& owner) { return std::make_unique<T>(owner); };
    }
    void operation(const std::string& name, std::function<void()> op);
    void operationWithInt(const std::string& name, std::function<void(int)> op);

    const Factory* factory(const std::string& name) const;
    // The callable of a binding; nullopt with a reason when it is unknown or ill-formed.
    std::function<void()> bind(const std::string& name, std::optional<int> argument, std::string& whyNot) const;

private:
    struct Operation {
        std::function<void()> plain;
        std::function<void(int)> withInt;
    };
    std::map<std::string, Factory> factories_;
    std::map<std::string, Operation> operations_;
};

}  // namespace qa
