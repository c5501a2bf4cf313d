// The room screen's header, the master's controls, the settings editor and the confirmations.
#include "rooms/RoomControl.h"
#include "platform/roomclient/RoomClient.h"

#include "app/MainControl.h"
#include "platform/core/SceneObject.h"
#include "protocol/RoomProtocol.h"

#include <algorithm>

namespace qa {

namespace {
namespace room = protocol::room;
// These three texts double as state: ShowRoomPropert writes one into the header label and
// EditorButtonDown compares the label with them, so both must use the same constants.
constexpr const char* entryRandom = "条件匹配";
constexpr const char* entryByName = "指定房名";
constexpr const char* entryClosed = "关闭房间";
constexpr std::int32_t smallestGroup = 3;  // option 0 of the size chooser
}  // namespace

RoomControl::RoomControl(SceneObject& owner) : Behaviour(owner) {
    // All three resolvers must run before the screen is enabled: ShowRoomPropert also writes
    // AnswerQuestionText, which resolveRoomFields does not set.
    resolveRoomFields();
    resolvePlayFields();
    resolveRecordFields();
    // The question cycle's steps that run by name after a delay.
    allowCallLater("nowShowTimesUp", [this] { nowShowTimesUp(); });
    allowCallLater("showNow", [this] { showNow(); });
    allowCallLater("AnswerShow", [this] { AnswerShow(); });
}

RoomControl::~RoomControl() {
    // A screen created later may already have taken the pointer, so it is cleared only if it is
    // still ours.
    if (_instance == this) _instance = nullptr;
}

void RoomControl::resolveRoomFields() {
    auto& screen = object();
    roomName = &screen.require("Header/roomName").requireLabel();
    roomSize = &screen.require("Header/roomSize").requireLabel();
    EntryWay = &screen.require("Header/EntryWay").requireLabel();
    QuestionsBank = requireBankToggles(screen.require("Header/QuestionsBank"));
    EditorQuestionBanks = requireBankToggles(screen.require("RoomEditorCanvas/EditorQuestionBanks"));
    TimeLimit = &screen.require("Header/TimeLimit").requireToggle();
    EditorButton = &screen.require("Header/EditorButton");
    KickButton = &screen.require("BigCard/KickButton");
    MasterExitButton = &screen.require("MasterExitButton");
    GetQuestionButton = &screen.require("GetQuestionButton");
    Question = &screen.require("Question").requireLabel();
    StartAnswerButton = &screen.require("StartAnswerButton");
    ReconnectingLine = &screen.require("ReconnectingLine");
    // One panel: shown through one name, hidden through the other.
    RoomEditorCanvas = EditorCanvas = &screen.require("RoomEditorCanvas");
    // The order gives the indices their meaning: 0 random, 1 by name, 2 closed. EditorButtonDown
    // and ChangeRoomProps rely on it.
    const char* ways[] = {"Random", "ByName", "Closed"};
    for (std::size_t i = 0; i < EditorEntryWays.size(); ++i)
        EditorEntryWays[i] =
            &screen.require(std::string("RoomEditorCanvas/EditorEntryWays/") + ways[i]).requireToggle();
    HasTimeLimit = &screen.require("RoomEditorCanvas/HasTimeLimit").requireToggle();
    EditorRoomSize = &screen.require("RoomEditorCanvas/EditorRoomSize").requireDropdown();
    Warning = &screen.require("RoomEditorCanvas/Warning");
    YouCanEditorRoom = &screen.require("YouCanEditorRoom");
    KickRoomMasterWarning = &screen.require("KickRoomMasterWarning");
    ExitWarning = &screen.require("ExitWarning");
    MasterExitWarning = &screen.require("MasterExitWarning");
    KickWarning = &screen.require("KickWarning");
    // Resolved before its text and dismiss button, whose lookups start from this object.
    ScreenMark = &screen.require("Header/ScreenMark");
    ScreenMarkText = &ScreenMark->require("Text").requireLabel();
    DismissScreenButton = &ScreenMark->require("DismissScreenButton");
    ScreenPrevious = &screen.require("ShowAnswerCanvas/ScreenPrevious");
    ScreenNext = &screen.require("ShowAnswerCanvas/ScreenNext");
    BigCard = &screen.require("BigCard");
}

void RoomControl::onCreated() { _instance = this; }

void RoomControl::onEnabled() {
    auto& main = *MainControl::_instance;
    ShowRoomPropert(main.getRoomPropert());
    main.AddRoomEvent();
}

// Redraws the header from one property map and keeps a copy, which the editor later reads as the
// room's current settings. The question texts and the answering state come from MainControl
// instead of the map.
void RoomControl::ShowRoomPropert(const PropertyMap& roomPropert) {
    auto& main = *MainControl::_instance;
    NowroomPropert = roomPropert;
    roomName->text = roomPropert.getString(room::Name);
    roomSize->text = std::to_string(roomPropert.getInt(room::Size)) + "人";
    showFittingBanks(QuestionsBank, roomPropert.getBool(room::isCoupleRoom));
    EntryWay->text = roomPropert.getBool(room::EntryWay) ? entryRandom : entryByName;
    // Closed overrides both entry ways: a room with Open false reads as closed even when its
    // EntryWay is true.
    if (!roomPropert.getBool(room::Open)) EntryWay->text = entryClosed;
    for (std::size_t i = 0; i < bankCount; ++i) QuestionsBank[i]->setSilently(roomPropert.getBool(banks[i].lobbyKey));
    TimeLimit->setSilently(roomPropert.getBool(room::TimeLimit));
    RoomMasterName = roomPropert.getString(room::MasterName);
    // The service names the master: when the creator leaves for good the role moves on, and
    // the controls with it ("Master" keeps the creator's id).
    const Room* current = main.client ? main.client->currentRoom() : nullptr;
    // Without a client or a current room the player counts as not being master, and the four
    // controls are hidden.
    const bool master = current && current->ownPlayerIsMaster();
    for (auto* control : {EditorButton, KickButton, MasterExitButton, GetQuestionButton}) control->setShown(master);
    showWatchingScreens();
    Question->text = main.RoomNowQuestion;
    AnswerQuestionText->text = main.RoomNowQuestion;
    // Must follow the loop above, which shows GetQuestionButton to the master; while a question is
    // being answered, nobody may draw another.
    if (main.RoomIsAnswering) {
        StartAnswerButton->setShown(true);
        GetQuestionButton->setShown(false);
    }
}

// Opens the editor, or the notice in its place while a question is being answered. The fields are
// filled before the panel is shown, so it appears with the room's current settings.
void RoomControl::IsCanEditor() {
    if (MainControl::_instance->RoomIsAnswering) {
        YouCanEditorRoom->setShown(true);
        return;
    }
    EditorButtonDown();
    RoomEditorCanvas->setShown(true);
}

// Fills the editor from the map and the label that ShowRoomPropert left behind, so that method
// must have run first. Edits that were never saved are overwritten.
void RoomControl::EditorButtonDown() {
    showFittingBanks(EditorQuestionBanks, NowroomPropert.getBool(room::isCoupleRoom));
    for (std::size_t i = 0; i < bankCount; ++i)
        EditorQuestionBanks[i]->setSilently(NowroomPropert.getBool(banks[i].lobbyKey));
    // The entry way is read back from the header's label; the toggle group switches the others off.
    const auto& shown = EntryWay->text;
    if (shown == entryRandom)
        EditorEntryWays[0]->set(true);
    else if (shown == entryByName)
        EditorEntryWays[1]->set(true);
    else if (shown == entryClosed)
        EditorEntryWays[2]->set(true);
    // The room's own limit, not this device's last edit: saving another change must not switch
    // on a limit the room does not have.
    HasTimeLimit->setSilently(NowroomPropert.getBool(room::TimeLimit));
    // A couple room holds two, always; a group room three to six.
    const bool couple = NowroomPropert.getBool(room::isCoupleRoom);
    object().require("RoomEditorCanvas/EditorRoomSize").setShown(!couple);
    // The value is an option index: size 5 gives option 2. A couple room's size 2 would give -1
    // and is clamped to 0, which does no harm because ChangeRoomProps ignores the chooser for
    // couple rooms.
    EditorRoomSize->value = std::clamp(NowroomPropert.getInt(room::Size) - smallestGroup, 0, 3);
}

// Saves the editor. Both checks, at least one fitting bank and enough places for the players
// present, come before the first change is sent, so a refused save leaves the room as it was and
// the editor open. Size and visibility go through their own calls; the other settings travel
// together in one map.
void RoomControl::ChangeRoomProps() {
    auto& main = *MainControl::_instance;
    const bool couple = NowroomPropert.getBool(room::isCoupleRoom);
    // Counts only banks the room type allows, so a hidden bank that is still on cannot satisfy the
    // check.
    const auto allowed = chosenBanks(EditorQuestionBanks, couple);
    if (std::find(allowed.begin(), allowed.end(), true) == allowed.end()) {
        Warning->setShown(true);
        return;
    }
    const std::int32_t size = couple ? NowroomPropert.getInt(room::Size) : EditorRoomSize->value + smallestGroup;
    const Room* current = main.client ? main.client->currentRoom() : nullptr;
    const auto present = current ? static_cast<std::int32_t>(current->players.size()) : 0;
    // An equal size is accepted: with 4 players present, option 1 (size 4) passes and option 0
    // (size 3) is refused. Without a current room the count is 0.
    if (size < present) {
        main.WarningShow("房间人数不能少于现有的 " + std::to_string(present) + " 人");
        return;
    }
    // Compared with the map displayed last, so saving other settings does not send the size again.
    if (size != NowroomPropert.getInt(room::Size)) main.ChangeRoomSize(size);
    PropertyMap changes;
    // Every bank is written, a hidden one with the value it was filled with.
    for (std::size_t i = 0; i < bankCount; ++i) changes.set(banks[i].lobbyKey, EditorQuestionBanks[i]->isOn());
    changes.set(room::TimeLimit, HasTimeLimit->isOn());
    main.isTimeLimit = HasTimeLimit->isOn();
    // Three choices become two flags: random sets EntryWay and Open, by name sets Open alone,
    // closed sets neither. Visibility follows the random choice, so by-name and closed rooms both
    // pass false.
    const bool random = EditorEntryWays[0]->isOn();
    const bool stayOpen = random || EditorEntryWays[1]->isOn();
    main.SetRoomVisibleOrNot(random);
    changes.set(room::EntryWay, random);
    changes.set(room::Open, stayOpen);
    main.ChangeRoomPropert(std::move(changes));
    EditorCanvas->setShown(false);
}

// Kicks by card position, so whichBigCard must still refer to the card the confirmation was opened
// for.
void RoomControl::KickConfirmDown() { MainControl::_instance->KickPlayer(whichBigCard); }

void RoomControl::KickRoomMaster() { KickRoomMasterWarning->setShown(true); }

void RoomControl::ExitWarningShow() { ExitWarning->setShown(true); }

void RoomControl::MasterExitWarningShow() { MasterExitWarning->setShown(true); }

// Hides both leave confirmations, so the caller need not know which one was open.
void RoomControl::ExitRoomInit() {
    MasterExitWarning->setShown(false);
    ExitWarning->setShown(false);
}

void RoomControl::closePanelsOfTheLastRoom() {
    // The editor is listed once because RoomEditorCanvas and EditorCanvas point to the same panel.
    // InviteCanvas has no field here and is looked up on each call, so it must exist under the
    // room screen.
    for (auto* panel : {BigCard, RoomEditorCanvas, Warning, YouCanEditorRoom, KickRoomMasterWarning, ExitWarning,
                        MasterExitWarning, KickWarning, ReconnectingLine, &object().require("InviteCanvas")})
        panel->setShown(false);
}

}  // namespace qa
