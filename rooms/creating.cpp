// MainControl's side of the create and enter dialogs: creating a room with its properties and
// options, joining by name (leaving again a room that its master has closed) and random entry.
#include "app/MainControl.h"

#include "app/ServiceCall.h"
#include "platform/core/SceneObject.h"
#include "platform/roomclient/RoomClient.h"
#include "protocol/RoomProtocol.h"
#include "rooms/CreatRoom.h"
#include "rooms/EnterRoomControl.h"
#include "rooms/RoomControl.h"

namespace qa {

namespace {
namespace room = protocol::room;
namespace error = protocol::error;

const char* createNotice(int code) { return code == error::RoomNameTaken ? "房间名已存在" : "创建房间失败"; }

const char* joinByNameNotice(int code) {
    switch (code) {
        case error::RoomFull: return "房间已满，请加入其他房间";
        case error::NoSuchRoom: return "房间不存在";
        case error::RoomClosed: return "房间已关闭";
        default: return "加入房间失败";
    }
}

// NoSuchRoom differs here from joinByNameNotice: no room matched the wanted properties, rather
// than a typed name being unknown.
const char* joinRandomNotice(int code) { return code == error::NoSuchRoom ? "没有符合条件的房间" : "加入房间失败"; }
}  // namespace

void MainControl::EnterRoomCanvasShow() {
    if (isConnection)
        EnterRoomControl::_instance->EnterRoomCanvas->setShown(true);
    else
        WarningShow("服务器连接失败，尝试重连");
}

void MainControl::CreateRoomCanvasShow() {
    if (isConnection)
        CreatRoomCanvas->setShown(true);
    else
        WarningShow("服务器连接失败，尝试重连");
}

// Only stores the dialog's choices; nothing is sent. CreateRoom reads these four members when it
// runs, so this must come first, or the room is built from whatever they held before.
void MainControl::getRoomDegitalChange(const std::string& roomNAME, std::int32_t roomSIZE, bool roomENTRYWAY,
                                       const BankChoice& questionBanks) {
    roomName = roomNAME;
    roomSize = roomSIZE;
    roomEntryWay = roomENTRYWAY;
    chosenBanks = questionBanks;
}

// Builds the options from the members set by getRoomDegitalChange, then waits for the service. On
// a failure the dialog stays open with a notice, and neither the room screen nor the kept seat is
// touched.
Task MainControl::CreateRoom() {
    RoomOptions options;
    options.visible = roomEntryWay;
    options.emptyRoomTtl = std::chrono::seconds(protocol::emptyRoomTtlSeconds);
    options.playerTtl = std::chrono::seconds(protocol::playerTtlSeconds);
    options.maxPlayers = roomSize;
    // The size goes out twice: maxPlayers is the limit, Size its copy in the properties.
    // ChangeRoomSize later updates both.
    options.customRoomProperties = PropertyMap{{room::Name, roomName}, {room::Size, roomSize}};
    for (std::size_t i = 0; i < bankCount; ++i) options.customRoomProperties.set(banks[i].lobbyKey, chosenBanks[i]);
    for (auto& [key, value] : PropertyMap{
             {room::isCoupleRoom, roomSize == protocol::coupleRoomSize},
             {room::EntryWay, roomEntryWay},
             {room::Master, randId},
             {room::MasterName, name},
             {room::TimeLimit, false},
             {room::Open, true},
             {room::NowQuestion, std::string(protocol::waitingForFirstQuestion)},
             {room::NowQuestionIndexInseve, std::string()},
             {room::IsAnswering, false},
         })
        options.customRoomProperties.set(key, value);
    options.lobbyKeys = protocol::lobbyKeys();
    options.fixedMaster = protocol::fixedMaster;
    options.masterOnlyUpdate = protocol::masterOnlyUpdates;
    // The copy keeps this client alive across the co_await, even if the member is replaced
    // meanwhile.
    auto current = client;
    if (auto failure = co_await logged(current->createRoom(roomName, std::move(options)))) {
        CreatRoom::_instance->WarningShow(createNotice(*failure));
        co_return;
    }
    showRoomEnteredAnew();
    CreatRoomCanvas->setShown(false);
}

// Roomname is taken by value because the coroutine can outlive the call: a reference could dangle
// once it suspends.
Task MainControl::EntryRoomByName(std::string Roomname) {
    auto current = client;
    auto& dialog = *EnterRoomControl::_instance;
    if (auto failure = co_await logged(current->joinRoom(Roomname))) {
        dialog.WarningShow(joinByNameNotice(*failure));
        co_return;
    }
    const Room* joined = current->currentRoom();
    // Open is a custom property, set true by CreateRoom, and is checked apart from the service's
    // own RoomClosed refusal above. A missing room takes the same way out as a closed one.
    if (joined && joined->properties.getBool(room::Open)) {
        dialog.EnterRoomCanvas->setShown(false);
        showRoomEnteredAnew();
        co_return;
    }
    // Its master has closed the room: out again, before the room screen or our properties show.
    co_await logged(current->leaveRoom());
    dialog.WarningShow("房间已关闭");
}

Task MainControl::EntryRoomByProop(PropertyMap Matchprop) {
    auto current = client;
    auto& dialog = *EnterRoomControl::_instance;
    if (auto failure = co_await logged(current->joinRandomRoom(std::move(Matchprop)))) {
        dialog.WarningShow(joinRandomNotice(*failure));
        co_return;
    }
    dialog.EnterRoomCanvas->setShown(false);
    showRoomEnteredAnew();
}

// Call only after a successful create or join: keepSeat reads the current room and session token
// and stores nothing when either is missing. With no stored seat, retrySeat gives up at once after
// a lost connection.
void MainControl::showRoomEnteredAnew() {
    StartQuestionCycleAnew();
    RoomControl::_instance->closePanelsOfTheLastRoom();
    RoomCanvas->setShown(true);
    keepSeat();
}

}  // namespace qa
