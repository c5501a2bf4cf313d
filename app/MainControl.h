#pragma once
// The game's central controller: one per device, attached to the always-shown "Main" object
// of the scene and reached from everywhere through `_instance` (thread-local: one device per
// thread). It owns the room-service client, the user id, the local profile copy, the
// parameters of the next room creation, the question state of the current room and the flags
// of the question cycle. Scene fields are plain pointers into the scene tree, resolved once
// when the controller is created; the tree owns them. Everything runs on the device's main
// thread, including the continuation of every room-service call, so nothing is locked.
//
// This header is the map of the class. Each group of operations is defined in the folder of
// its feature; the comment on every member names that folder.

#include "platform/core/Behaviour.h"
#include "platform/core/Clock.h"
#include "platform/core/Components.h"
#include "platform/core/Task.h"
#include "platform/roomclient/PropertyMap.h"
#include "platform/roomclient/Signal.h"
#include "questions/Banks.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qa {

class RoomClient;
struct RoomClientSettings;
class RoomServiceError;
class SceneObject;
struct ComplianceResult;
struct RoomPlayer;

class MainControl : public Behaviour {
public:
    explicit MainControl(SceneObject& owner);  // app/: resolves the scene fields
    ~MainControl() override;                   // app/

    // ---- Fields, in declaration order ----
    std::shared_ptr<RoomClient> client;                           // app/: replaced by every connection attempt
    Label* test = nullptr;                                        // profile/: welcome line of the start screen
    Image* profilePhotoImage = nullptr;                           // profile/: avatar on the start screen
    std::array<PictureRef, 12> profilePhotoSprites;               // profile/: built-in avatars by number (play/ reads)
    Label* CollectionShow = nullptr;                              // profile/: collection progress line
    std::int32_t nowNumber = 0;                                   // play/: the master's counter
    SceneObject* RoomCanvas = nullptr;                            // rooms/: the room screen
    std::string name = "未命名";                                  // profile/: profile name
    std::int32_t sex = 1;                                         // profile/: 0 not stated, 1 female, 2 male
    std::int32_t profilePhoto = 0;                                // profile/: 0 account picture, 1..11 built-in
    std::string signature;                                        // profile/
    std::int32_t Collection = 0;                                  // profile/: copy of "CollectionNumber"
    std::int32_t CollectionCompleted = 0;                         // profile/: number of personal questions
    static inline thread_local MainControl* _instance = nullptr;  // app/
    std::string roomName;                                         // rooms/: parameters of the next creation
    std::int32_t roomSize = 0;                                    // rooms/
    bool roomEntryWay = false;                                    // rooms/
    BankChoice chosenBanks{};                                     // rooms/: by row of the bank table; by name:
    bool& PersonalBank = chosenBanks[bankIndex("personal")];      // rooms/
    bool& CoupleBank = chosenBanks[bankIndex("couple")];          // rooms/
    bool& MarryBank = chosenBanks[bankIndex("marriage")];         // rooms/
    bool& PartyBank = chosenBanks[bankIndex("party")];            // rooms/
    SceneObject* CreatRoomCanvas = nullptr;                       // rooms/: the create dialog
    SceneObject* Warning = nullptr;                               // app/: the controller's notice panel
    Label* WarningText = nullptr;                                 // app/
    SceneObject* KickWarning = nullptr;           // rooms/: kicked or removed notice (play/ shows it too)
    SceneObject* CloseRoomWarning = nullptr;      // rooms/: room closed notice (play/ shows it)
    SceneObject* DisconnectionWarning = nullptr;  // rooms/: lost connection inside a room
    SceneObject* ConnectSuccess = nullptr;        // app/: shown after a successful RetryConnect
    SceneObject* QuitWarning = nullptr;           // app/ (ours): quitting would drop the hosted rooms' players
    Label* QuitWarningText = nullptr;             // app/ (ours)
    std::string randId;                           // app/: this device's user id
    bool iscloseroom = false;                     // rooms/: the master has just closed the room
    bool isConnection = false;                    // app/: a connection attempt succeeded
    bool isTimeCount = false;                     // play/: readiness polling runs
    bool FiveCountNow = false;                    // play/: the next readiness check is due
    std::string SaveAnswer;                       // play/: the answer published last
    bool RoomIsAnswering = false;                 // play/: question state of the current room
    std::string RoomNowQuestion;                  // play/: "请等待抽取新题" from start-up on
    std::string NowQuestionIndexInseve;           // play/: question key, or empty
    bool isTimeLimit = false;                     // rooms/: set by the settings editor (play/ reads)
    bool FocusOpen = false;                       // play/: a forced reveal is pending
    std::string url;                              // profile/: account picture address
    SceneObject* Private = nullptr;               // app/: the privacy-consent panel
    std::string openID;                           // app/login.cpp: account object id
    SceneObject* antiWarning = nullptr;           // app/login.cpp: compliance notice (child "Text")
    std::int32_t AntiSuccess = 0;                 // app/login.cpp: 1 after a failed check

    // ---- Start-up, consent gate, connection, notices: app/ ----
    void onCreated() override;                         // app/: sets _instance
    void onFirstFrame() override;                      // app/: the consent gate
    Task Start2();                                     // app/
    void OK();                                         // app/
    void Opening();                                    // app/: the privacy note in the browser
    void Quit();                                       // app/: asks first while others play on our server
    void QuitAnyway();                                 // app/ (ours): the quit question's confirm control
    Task RetryConnect();                               // app/
    Task REconnection();                               // app/
    void WarningShow(const std::string& warningText);  // app/
    void EnterRoomCanvasShow();                        // rooms/: only once connected
    void CreateRoomCanvasShow();                       // rooms/
    void onQuit() override;                            // app/: leave-game call
    void onDestroyed() override;                       // app/: leave-game call again

    // ---- Account sign-in and compliance gate: app/login.cpp ----
    void SDKint();                                           // app/login.cpp
    void OpenFor();                                          // app/login.cpp
    Task PlatformLogin();                                    // app/login.cpp
    Task StartLogin();                                       // app/login.cpp
    void Anti();                                             // app/login.cpp
    void antiResultHandler(const ComplianceResult& result);  // app/login.cpp: the compliance result handler
    void antiErrorHandler(const std::string& error);         // app/login.cpp: the compliance error handler
    void AntiIsSuccess();                                    // app/login.cpp

    // ---- Profile and collection progress: profile/ ----
    void PersonalInformationInitialization();  // profile/
    void FrushQuestion();                      // profile/
    void ChangeCollection();                   // profile/
    // profile/ (ours): "CollectionNumber" up by one, shown on the start screen and published.
    void countCollectedAnswer();
    Task publishCollection();  // profile/ (ours): "Collection" for the cards
    Task DownSprite();         // profile/: account picture download

    // ---- Creating and finding rooms: rooms/ ----
    void getRoomDegitalChange(const std::string& roomNAME, std::int32_t roomSIZE, bool roomENTRYWAY,
                              const BankChoice& questionBanks);  // rooms/
    Task CreateRoom();                                           // rooms/
    Task EntryRoomByName(std::string Roomname);                  // rooms/
    Task EntryRoomByProop(PropertyMap Matchprop);                // rooms/
    // rooms/ (ours): shows the room screen for a room just created or joined, with nothing of
    // the last room left on it.
    void showRoomEnteredAnew();

    // ---- The kept seat: rooms/seat.cpp (ours) ----
    void keepSeat();           // rooms/: the session into the preferences
    void forgetSeat();         // rooms/
    bool hasKeptSeat() const;  // rooms/
    Task retrySeat();          // rooms/: also called later by name, with backoff
    Task connectQuietly();     // rooms/: likewise, after the seat is lost

    // ---- Membership, leaving, kicking: rooms/membership.cpp ----
    void AddRoomEvent();                        // rooms/
    Task KickPlayer(std::int32_t whichplayer);  // rooms/
    void ExitRoom();                            // rooms/
    Task exitRoom();                            // rooms/
    Task MasterExitRoom();                      // rooms/
    void closeOpen();                           // rooms/: called later by name 10 s after a close
    Task GobackRoom();                          // rooms/

    // ---- Room properties: rooms/ ----
    PropertyMap getRoomPropert() const;        // rooms/
    bool getRoomOpened() const;                // rooms/
    Task SetRoomOpenOrNot(bool isOpen);        // rooms/
    Task SetRoomVisibleOrNot(bool isvisible);  // rooms/
    // rooms/ (ours): the room holds this many from now on, then "Size" shows it to everybody.
    Task ChangeRoomSize(std::int32_t size);
    Task ChangeRoomPropert(PropertyMap newPropert);  // rooms/

    // ---- Question cycle: play/ ----
    Task ReadyorNot(bool readyorNot, std::string Answer);                // play/
    Task ChangeRoomQuestionCustomproperties(PropertyMap newproperties);  // play/
    Task SendTitle(std::int32_t Actorid);                                // play/
    Task SaveNowAnswer();                                                // play/
    // screen/feed.cpp (ours): the master keeps the shared screens' room properties current.
    Task tellScreens(PropertyMap state);
    void screensAnswering(const std::string& question);
    void screensReveal();
    void tellScreensTimeLeft();              // when a screen arrives mid-question
    Task isAllReady();                       // play/
    Task Addnumber();                        // play/
    Task Changenumber(std::int32_t number);  // play/
    void StartCountOrEnd(bool isStart);      // play/
    void FiveCount();                        // play/: called later by name 5 s after a check
    void onFrame() override;                 // play/: the periodic readiness check
    // play/ (ours): a room entered anew starts in Waiting on this device, so what the last
    // room left behind cannot hide the new master's draw button or publish a stale answer.
    void StartQuestionCycleAnew();
    // play/ (ours): the master role passed to this device while a question is open: its
    // readiness checks (and the time limit's steps) run from here on.
    void takeOverQuestionCycle();
    // play/ (ours): when the open timed question's time-up step comes, on this device's clock;
    // set from the master's "TimeLeftMs", so every device counts down to the same moment.
    std::optional<DeviceTime> timeUpAt;
    void showCountdown();  // play/ (ours): every frame
    // play/: the custom-event handler, subscribed to every client a connection run creates.
    void OnEvent(std::uint8_t eventId, const PropertyMap& eventData, std::int32_t senderId);

    // ---- Player cards: play/ ----
    Task SetCharacter();                  // play/
    void ChangeCard();                    // play/: also called later by name 1, 2, 3 s after a join
    void ChangeCardName();                // play/
    std::int32_t getPlayerCount() const;  // play/
    std::string getPlayerName(std::int32_t playerIndex) const;  // play/

    // ---- Revealing: play/ ----
    std::string getAnswerByIndex(std::int32_t index) const;  // play/

private:
    // ---- Connection runs: app/ ----
    // The start-up sequence from drawing the user id to subscribing the event handler (a new
    // client, the connection with its one second attempt on 4102), shared with RetryConnect.
    Task connectRun(bool announceSuccess);      // app/
    std::shared_ptr<RoomClient> newClient();    // app/: draws randId, replaces client
    RoomClientSettings clientSettings() const;  // app/: for randId
    // The custom-event handler on the current client; a client a later run has replaced is
    // dropped when its run ends, so it never takes the handler from the current one.
    Subscription eventSubscription_;  // app/

    // ---- The seven membership handlers: rooms/membership.cpp ----
    void onPlayerJoined(const RoomPlayer& player);                                         // rooms/
    void onPlayerLeft(const RoomPlayer& player);                                           // rooms/
    void onRemoved(int code, const std::string& reason);                                   // rooms/
    void onPlayerPropertiesChanged(const RoomPlayer& player, const PropertyMap& changed);  // rooms/
    void onRoomPropertiesChanged(const PropertyMap& changed);                              // rooms/
    void onConnectionLost(const std::string& why);                                         // rooms/
    void onPlayerActivityChanged(const RoomPlayer& player);                                // rooms/
    void onMasterChanged(const RoomPlayer& master);                                        // rooms/ (ours)
    // Replaced by every AddRoomEvent, so each notification is handled once however often the
    // room screen has been entered.
    std::vector<Subscription> roomSubscriptions_;  // rooms/

    // ---- The kept seat: rooms/seat.cpp ----
    std::shared_ptr<RoomClient> seatClient();              // rooms/: the kept session, to resume
    void showRoomResumed();                                // rooms/: a new run back on its seat
    void showRoomRejoined();                               // rooms/: a dropped connection back
    void onSeatDropped();                                  // rooms/
    void leaveLostSeat(const std::string& notice);         // rooms/
    void seatNotResumed(const RoomServiceError& failure);  // rooms/
    bool seatResumed_ = false;                             // the next SetCharacter keeps the published answer state
    std::int32_t seatRetryPause_ = 0;                      // seconds before the next try, doubling
    std::int32_t seatWaited_ = 0;                          // seconds of pauses since the connection dropped
};

}  // namespace qa
