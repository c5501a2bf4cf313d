#pragma once
// The room screen: one per device, attached to "RoomCanvas" and reached through `_instance`
// (thread-local). Showing the room screen enables it: it displays the room's settings and
// subscribes the membership notifications through MainControl. It holds plain pointers into
// the scene tree (the tree owns them), resolved once when it is created; each folder resolves
// the fields it owns. `NowroomPropert` is the room property map displayed last, read by the
// settings editor, the question draw and the card crown. Main thread only.
//
// This header is the map of the class; the comment on every member names the folder that
// defines or owns it.

#include "platform/core/Behaviour.h"
#include "platform/core/Components.h"
#include "platform/core/Task.h"
#include "platform/roomclient/PropertyMap.h"
#include "rooms/BankToggles.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qa {

struct Answer;
class SceneObject;

class RoomControl : public Behaviour {
public:
    explicit RoomControl(SceneObject& owner);  // rooms/: calls the three resolvers below
    ~RoomControl() override;                   // rooms/

    // ---- Header, master controls, settings editor, confirmations: rooms/ ----
    static inline thread_local RoomControl* _instance = nullptr;  // rooms/
    Label* roomName = nullptr;                                    // rooms/: room name label
    Label* roomSize = nullptr;                                    // rooms/: size followed by "人"
    Label* EntryWay = nullptr;                     // rooms/: "条件匹配", "指定房名" or "关闭房间"
    BankToggles QuestionsBank{};                   // rooms/: by row of the bank table
    Toggle* TimeLimit = nullptr;                   // rooms/
    PropertyMap NowroomPropert;                    // rooms/: the map displayed last (play/ reads)
    std::string RoomMasterName;                    // rooms/: "MasterName" (records/ reads)
    SceneObject* EditorButton = nullptr;           // rooms/: master control
    SceneObject* KickButton = nullptr;             // rooms/: master control, on the big card
    SceneObject* MasterExitButton = nullptr;       // rooms/: master control
    SceneObject* GetQuestionButton = nullptr;      // rooms/: master control (play/ binds it)
    Label* Question = nullptr;                     // rooms/: current question on the room screen (play/ sets it)
    Label* AnswerQuestionText = nullptr;           // play/: question inside the answering panel
    SceneObject* StartAnswerButton = nullptr;      // rooms/: on the room screen (play/ binds it)
    SceneObject* RoomEditorCanvas = nullptr;       // rooms/: editor, shown through this
    SceneObject* EditorCanvas = nullptr;           // rooms/: editor, hidden through this
    BankToggles EditorQuestionBanks{};             // rooms/
    std::array<Toggle*, 3> EditorEntryWays{};      // rooms/: random, by name only, closed
    Toggle* HasTimeLimit = nullptr;                // rooms/
    Dropdown* EditorRoomSize = nullptr;            // rooms/ (ours): option i means i + 3 players
    SceneObject* Warning = nullptr;                // rooms/: editor notice, no applicable bank
    SceneObject* YouCanEditorRoom = nullptr;       // rooms/: no editing while answering
    SceneObject* KickRoomMasterWarning = nullptr;  // rooms/: the master cannot be kicked
    SceneObject* ExitWarning = nullptr;            // rooms/: leave confirmation
    SceneObject* MasterExitWarning = nullptr;      // rooms/: close-room confirmation
    SceneObject* KickWarning = nullptr;            // rooms/: kick confirmation
    std::int32_t whichBigCard = 0;                 // play/: position of the big card opened last
    SceneObject* ScreenMark = nullptr;             // rooms/ (ours): shown while shared screens watch
    Label* ScreenMarkText = nullptr;               // rooms/ (ours)
    SceneObject* DismissScreenButton = nullptr;    // rooms/ (ours): master control on the mark
    SceneObject* ScreenPrevious = nullptr;         // screen/ (ours): the reveal view's 上一个, master only
    SceneObject* ScreenNext = nullptr;             // screen/ (ours): the reveal view's 下一个
    SceneObject* ReconnectingLine = nullptr;  // rooms/ (ours): "重新连接中…" while the seat is taken up again

    // ---- Player cards: play/ ----
    std::array<SceneObject*, 6> CharacterCard{};    // play/: "PeopleCard" .. "PeopleCard (5)"
    SceneObject* BigCard = nullptr;                 // rooms/: panel and kick control (play/ fills the card)
    std::array<Label*, 6> WhichName{};              // play/: reveal name labels; parent = name button
    std::array<SceneObject*, 6> WhichNameButton{};  // play/: the parent (name button) of each WhichName
    std::array<Image*, 6> WhichNameBack{};          // play/ (ours): each name button's background
    // play/ (ours): the user id each card shows, so a picture never stays on, or arrives at, a
    // card that has passed to another player.
    std::array<std::string, 6> cardUserIds;

    // ---- Drawing, answering, revealing: play/ ----
    std::string QuestionText;                      // play/
    std::string QuestionIndexInSave;               // play/
    SceneObject* GetQuestionCanvasShow = nullptr;  // play/
    Label* getQuestionConfirm = nullptr;           // play/
    SceneObject* EdittorAnswerButton = nullptr;    // play/
    SceneObject* AnswerNowCanvas = nullptr;        // play/
    InputField* AnsweringInput = nullptr;          // play/
    SceneObject* HasAnswerWarning = nullptr;       // play/
    SceneObject* RecoverWarning = nullptr;         // play/
    bool isReady = false;                          // play/
    SceneObject* OpeningWarning = nullptr;         // play/
    Sound* open = nullptr;                         // play/: clip "open"
    SceneObject* TimeIsUpWarning = nullptr;        // play/
    Sound* warning = nullptr;                      // play/: clip "warning"
    SceneObject* Countdown = nullptr;              // play/ (ours): time left of a timed question (a label)
    SceneObject* ShowAnswerCanvas = nullptr;       // play/
    Label* ShowAnswersQuestion = nullptr;          // play/
    Label* ShowAnswer = nullptr;                   // play/
    std::int32_t NowShowAnswerIndex = 0;           // play/
    std::vector<bool> isAnswerSave;                // play/ (records/ reads and sets)
    // play/ (ours): the player each answer slot was opened for and his answer as last read, so
    // a slot keeps its name, answer and saved mark when players leave during the reveal.
    struct RevealSlot {
        std::int32_t actorId = 0;  // 0: no player
        std::string answer;
    };
    std::array<RevealSlot, 6> revealSlots{};  // play/
    // play/: the questions this device has sent, and the question each pending time-up step
    // and forced reveal was scheduled for, oldest first. Delayed calls are never cancelled, so
    // a step whose question is no longer the open one does nothing.
    struct SentQuestion {
        std::uint32_t serial = 0;
        std::string room;
    };
    std::uint32_t questionsSent = 0;      // play/
    std::deque<SentQuestion> timesUpFor;  // play/
    std::deque<SentQuestion> showNowFor;  // play/

    // ---- Saving others' answers: records/ ----
    SceneObject* isSaveOrNot = nullptr;   // records/
    SceneObject* SavedWarning = nullptr;  // records/
    SceneObject* SaveSuccess = nullptr;   // records/

    // ---- Lifecycle and settings: rooms/ ----
    void onCreated() override;                             // rooms/: sets _instance
    void onEnabled() override;                             // rooms/: ShowRoomPropert, then AddRoomEvent
    void ShowRoomPropert(const PropertyMap& roomPropert);  // rooms/
    void IsCanEditor();                                    // rooms/
    void EditorButtonDown();                               // rooms/
    void ChangeRoomProps();                                // rooms/
    void KickConfirmDown();                                // rooms/
    void KickRoomMaster();                                 // rooms/
    void ExitWarningShow();                                // rooms/
    void MasterExitWarningShow();                          // rooms/
    void ExitRoomInit();                                   // rooms/
    void showWatchingScreens();                            // rooms/screens.cpp (ours): the header's mark
    Task DismissScreens();                                 // rooms/screens.cpp (ours): sends every screen away
    void showScreenSteps();            // screen/feed.cpp (ours): 上一个 / 下一个 while a screen watches
    void NextOnScreen();               // screen/feed.cpp (ours)
    void PreviousOnScreen();           // screen/feed.cpp (ours)
    void stepOnScreen(int direction);  // screen/feed.cpp (ours)
    Task tellScreensSaved(std::int32_t actorId);  // screen/feed.cpp (ours): a saved answer's mark
    // rooms/ (ours): the big card, the editor, the confirmations and the invitation of the
    // last room are closed when a room is entered anew, so none shows a player or a setting
    // of a room the player has left.
    void closePanelsOfTheLastRoom();

    // ---- Question-cycle steps: play/ ----
    void nowShowTimesUp();  // play/: called later by name 20 s after sending
    // play/ (ours): schedules the time-up step of the open question after `after` (the master
    // sending it, or a new master taking over a timed question).
    void timeUpIn(DeviceTime after);
    void showNow();           // play/: called later by name 20 s after the time-up step
    void IfNoReadySaveNow();  // play/

    // ---- Player cards: play/ ----
    void ChangeCharacterPoor(std::int32_t number, const std::string& name, std::int32_t sex, std::int32_t profilePhoto,
                             const std::string& signature, std::int32_t collection, const std::string& url,
                             const std::string& userId);             // play/: userId for the crown
    Task DownSprite(std::int32_t number, std::string url);           // play/: per-card avatar download
    void ShowCharacterCard(std::int32_t number);                     // play/
    void PlayerReady(std::int32_t number, bool isready);             // play/
    void allInputOrNot(bool isShow);                                 // play/
    void getPlayerActiveOrNot(std::int32_t ActorId, bool isactive);  // play/
    void dimCard(std::int32_t position, bool isactive);              // play/ (ours): one card's opacity
    void ShowBigCard(SceneObject& littleCard);                       // play/

    // ---- Drawing, answering, revealing: play/ ----
    void GetQuestion();                            // play/
    void TellQuestiontoOther();                    // play/
    void StartAnswer();                            // play/
    void UsedAnswer();                             // play/
    void FinishAnswer();                           // play/
    void RecoverAnswer();                          // play/
    void EditorAnswer();                           // play/
    void Opening();                                // play/
    void AnswerShow();                             // play/: called later by name 1.5 s after Opening
    void ChangeAnswers(std::int32_t peopleIndex);  // play/
    void openRevealSlots();                        // play/ (ours): seats the reveal's players in their slots

    // ---- Saving others' answers: records/ ----
    void ifCanSave();                       // records/
    void SaveOthersAnser();                 // records/
    void SaveAnswer(const Answer& answer);  // records/

private:
    // Each folder resolves the scene fields it owns, called once from the constructor.
    void resolveRoomFields();    // rooms/
    void resolvePlayFields();    // play/
    void resolveRecordFields();  // records/
};

}  // namespace qa
