#pragma once
// The game's one wire vocabulary with the room service: room property keys, player property
// keys, custom event codes with their payload keys and receiver groups, the options rooms are
// created with, and the service error codes the game compares against. Keys are
// case-sensitive and used exactly as written here ("isCoupleRoom" next to "IsAnswering").
// Values are plain constants: any thread may read them.

#include <cstdint>
#include <string>
#include <vector>

namespace qa::protocol {

// Room properties, in the order a room is created with them. Between "Size" and "isCoupleRoom"
// come the flags of the banks the room allows, one per row of the bank table
// (questions/Banks.h, `lobbyKey`).
namespace room {
inline constexpr const char* Name = "Name";
inline constexpr const char* Size = "Size";
inline constexpr const char* isCoupleRoom = "isCoupleRoom";
inline constexpr const char* EntryWay = "EntryWay";
inline constexpr const char* Master = "Master";
inline constexpr const char* MasterName = "MasterName";
inline constexpr const char* TimeLimit = "TimeLimit";
inline constexpr const char* Open = "Open";
// The last three only record the initial question state; nobody reads them later.
inline constexpr const char* NowQuestion = "NowQuestion";
inline constexpr const char* NowQuestionIndexInseve = "NowQuestionIndexInseve";
inline constexpr const char* IsAnswering = "IsAnswering";
}  // namespace room

// What a shared screen shows (ours), kept current by the master in room properties, so that a
// screen that comes in, or back, in the middle of a question finds where the room is.
namespace screen {
inline constexpr const char* Phase = "ScreenPhase";        // one of the three phases below
inline constexpr const char* Question = "ScreenQuestion";  // the question with its source line
inline constexpr const char* RevealActor = "RevealActor";  // whose answer the screen shows; 0: none
// The join link the master's invite panel gives out: a screen on the master's own machine
// reaches the room through loopback, which is no link for a phone.
inline constexpr const char* JoinLink = "JoinLink";
// The time left of the open question in milliseconds, by the master's clock, written when a
// screen arrives: a screen counts down from when it hears it (the question's event tells the
// screens that watch from the start).
inline constexpr const char* TimeLeftMs = "ScreenTimeLeftMs";
inline constexpr const char* waiting = "waiting";
inline constexpr const char* answering = "answering";
inline constexpr const char* reveal = "reveal";
}  // namespace screen

// Player properties, in the order a player publishes them on entering a room.
namespace player {
inline constexpr const char* name = "name";
inline constexpr const char* sex = "sex";
inline constexpr const char* profilePhoto = "profilePhoto";
inline constexpr const char* signature = "signature";
inline constexpr const char* Collection = "Collection";
inline constexpr const char* ready = "ready";
inline constexpr const char* Answer = "Answer";
inline constexpr const char* url = "url";
}  // namespace player

// Custom room events. A code outside 1..8, or 2, is ignored by every player's device.
enum EventCode : std::uint8_t {
    AddNumberEvent = 1,
    ChangeNumberEvent = 2,
    KickEvent = 3,
    CloseRoomEvent = 4,
    AllReadyEvent = 5,
    BeginAnswerEvent = 6,
    SendTitleEvent = 7,
    SaveNowEvent = 8,
    // Ours, to the others: a player saved the shown answer of player "actor"; a shared screen
    // marks it, players' devices ignore it.
    AnswerSavedEvent = 9,
};

// Receivers are the room client's ReceiverGroup (0 others, 1 all, 2 master) or target actor ids.

// Event payload keys. The three question-state keys travel in events 5, 6 and 7, in this order.
namespace payload {
inline constexpr const char* actor = "actor";  // of AnswerSavedEvent
inline constexpr const char* skillId = "skillId";
inline constexpr const char* IsAnswering = "IsAnswering";
inline constexpr const char* NowQuestion = "NowQuestion";
inline constexpr const char* NowQuestionIndexInseve = "NowQuestionIndexInseve";
// Ours, after the three in events 6 and 7 of a timed question: milliseconds left until the
// time-up step by the clock of the master who runs it, so every device counts down the same.
inline constexpr const char* TimeLeftMs = "TimeLeftMs";
}  // namespace payload

// The fixed filler of "skillId"; no receiver uses it.
inline constexpr std::int32_t skillIdFiller = 123;

// Waiting texts of the question state: before the first question, and after every reveal.
inline constexpr const char* waitingForFirstQuestion = "请等待抽取新题";
inline constexpr const char* waitingForNextQuestion = "请等待抽取题目";

// The code of the service's removal of every member when it stops (the host's game quit).
inline constexpr std::int32_t serverStopping = 1001;

// The time limit: the time-up step this long after a question is sent, the forced reveal as
// long again after it.
inline constexpr std::int32_t timeUpSeconds = 20;

// Room options at creation.
inline constexpr std::int32_t emptyRoomTtlSeconds = 50;
inline constexpr std::int32_t playerTtlSeconds = 120;  // a lost player's place is held this long
inline constexpr std::int32_t coupleRoomSize = 2;
inline constexpr bool fixedMaster = true;  // room flag 1: the master role stays with the creator
// Only the master may change room properties and flags. Our rooms carry it besides the fixed
// master, so the restriction does not rest on the master controls alone.
inline constexpr bool masterOnlyUpdates = true;
// The room properties random entry may match on, in this order: "Size", the banks' flags,
// "isCoupleRoom".
std::vector<std::string> lobbyKeys();

// The game version sent to the room service when connecting.
inline constexpr const char* gameVersion = "0.0.1";

// Service error codes the game acts on; every other code gets the operation's generic reaction.
namespace error {
inline constexpr std::int32_t UserIdInUse = 4102;     // connecting: draw a new user id, try once more
inline constexpr std::int32_t NoSuchRoom = 4301;      // join by name; also "no room matches" at random
inline constexpr std::int32_t RoomFull = 4302;        // join by name
inline constexpr std::int32_t RoomNameTaken = 4311;   // create
inline constexpr std::int32_t RoomClosed = 4314;      // join by name
inline constexpr std::int32_t SessionExpired = 4105;  // resuming a kept seat: the place is gone with it
inline constexpr std::int32_t NoPlaceHeld = 4204;     // rejoining: the place ran out meanwhile
}  // namespace error

}  // namespace qa::protocol
