#pragma once
// The numeric codes a refused request is answered with (docs/protocol.md lists them for
// clients). A handler refuses by throwing RequestError; the dispatcher turns it into the
// error reply, so a refusal never leaves half a change behind.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qa::roomd {

enum class ErrorCode : int {
    BadMessage = 4000,
    UnknownOperation = 4001,
    BadField = 4002,
    BadValueKind = 4003,
    BadKey = 4004,
    TextTooLong = 4005,
    TooManyKeys = 4006,
    TooManyMessages = 4007,
    NotConnected = 4101,
    UserIdInUse = 4102,
    AlreadyConnected = 4103,
    WrongAppKey = 4104,
    BadToken = 4105,
    NotInRoom = 4201,
    AlreadyInRoom = 4202,
    NotMaster = 4203,
    NoPlaceHeld = 4204,
    // A watcher sees the room and changes nothing in it.
    WatcherCannot = 4205,
    NoSuchWatcher = 4206,
    // Told in the `removed` push to a watcher the master sent away.
    WatcherRemoved = 4207,
    NoSuchRoom = 4301,
    RoomFull = 4302,
    WatchersFull = 4303,
    NameTaken = 4311,
    TooManyRooms = 4313,
    RoomClosed = 4314,
    RoomTooBig = 4315,
    // The room or the user lives on another node of the cluster: the reply's "move" says where.
    Moved = 4320,
    // The cluster's directory cannot be reached: what needs it fails at once, rooms go on.
    DirectoryUnavailable = 4330,
};

class RequestError : public std::runtime_error {
public:
    RequestError(ErrorCode code, const std::string& detail) : std::runtime_error(detail), code_(code) {}
    ErrorCode code() const { return code_; }

private:
    ErrorCode code_;
};

// WebSocket close codes the server ends a connection with.
namespace close_code {
inline constexpr std::uint16_t stopping = 1001;
inline constexpr std::uint16_t flood = 1008;
inline constexpr std::uint16_t internal = 1011;
inline constexpr std::uint16_t serverFull = 1013;
inline constexpr std::uint16_t replaced = 4100;
inline constexpr std::uint16_t connectTimeout = 4101;
}  // namespace close_code

}  // namespace qa::roomd
