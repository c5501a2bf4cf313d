#pragma once
// Awaiting a room-service operation the way the game handles its failures:
//   if (auto code = co_await logged(client->joinRoom(name))) { ...react to *code... }
// `logged` writes the error line "{0}, {1}" of a RoomServiceError and hands back its code;
// `attempt` hands back the error itself, for the places that log it later. Any other failure
// goes on up and ends the running task. (A try/catch around co_await cannot hold the reaction
// itself, since C++ does not allow co_await inside a handler.)

#include "platform/core/RoomServiceError.h"

#include <coroutine>
#include <optional>
#include <utility>

namespace qa {

template <typename Inner, typename Result, Result (*onFailure)(const RoomServiceError&)>
class ServiceCall {
public:
    explicit ServiceCall(Inner inner) : inner_(std::move(inner)) {}
    bool await_ready() { return inner_.await_ready(); }
    auto await_suspend(std::coroutine_handle<> waiting) { return inner_.await_suspend(waiting); }
    std::optional<Result> await_resume() {
        try {
            inner_.await_resume();
            return std::nullopt;
        } catch (const RoomServiceError& e) {
            return onFailure(e);
        }
    }

private:
    Inner inner_;
};

inline int logFailure(const RoomServiceError& e) {
    logServiceError(e);
    return e.code();
}
inline RoomServiceError keepFailure(const RoomServiceError& e) { return e; }

template <typename Inner>
auto logged(Inner inner) {
    return ServiceCall<Inner, int, &logFailure>(std::move(inner));
}

template <typename Inner>
auto attempt(Inner inner) {
    return ServiceCall<Inner, RoomServiceError, &keepFailure>(std::move(inner));
}

}  // namespace qa
