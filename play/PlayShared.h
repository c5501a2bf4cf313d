#pragma once
// What the play operations share: the two controllers of this device, the room the player is
// in, the question-state payload, and room-service calls whose failure is logged and survived.
// Main thread of the device.

#include "platform/core/RoomServiceError.h"
#include "platform/core/Task.h"
#include "platform/roomclient/PropertyMap.h"

#include <coroutine>
#include <memory>
#include <string>

namespace qa {

class MainControl;
class RoomControl;
class RoomClient;
struct Room;

namespace play {

MainControl& mainControl();
RoomControl& roomControl();

// The client of the connection run that last started; an error ends the calling operation
// when there is none.
std::shared_ptr<RoomClient> requireClient();
// The room the player is in, or null.
const Room* currentRoom();

// "IsAnswering", "NowQuestion", "NowQuestionIndexInseve", in this order.
PropertyMap questionState(bool isAnswering, const std::string& question, const std::string& key);

// Awaits one room-service operation; a room-service error is logged "{0}, {1}" and the
// awaiting operation goes on. Any other failure still ends it.
class Logged {
public:
    explicit Logged(CallbackAwaitable<Done> operation) : operation_(std::move(operation)) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) { return operation_.await_suspend(h); }
    void await_resume() {
        try {
            operation_.await_resume();
        } catch (const RoomServiceError& error) {
            logServiceError(error);
        }
    }

private:
    CallbackAwaitable<Done> operation_;
};

inline Logged logged(CallbackAwaitable<Done> operation) { return Logged(std::move(operation)); }

}  // namespace play
}  // namespace qa
