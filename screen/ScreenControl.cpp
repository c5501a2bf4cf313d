/*
 * Keeps a shared display in step with one room. A coroutine connects and starts watching, and the
 * room events it subscribes to then lead to redraws from the client's current copy of the room.
 * showRoom is the hub: it spots a change of phase, resets what belonged to the old one and hands
 * over to the method that draws the new one. onFrame does the moving parts, countdown and rise,
 * from times the event handlers leave behind. A lost connection schedules another watch, while an
 * ended one does not. Picture and QR code fetches run alongside and finish whenever they can.
 */
#include "screen/ScreenControl.h"

#include "app/ServiceCall.h"
#include "app/Services.h"
#include "invite/Invitations.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/download/PictureDownloader.h"
#include "platform/roomclient/RoomClient.h"
#include "platform/settings/Settings.h"
#include "protocol/RoomProtocol.h"

#include <algorithm>
#include <cmath>

namespace qa {
namespace {

using namespace std::chrono_literals;

// showQrCode passes this number on without measuring the image, so it has to change together with
// the rect in the scene.
constexpr int kQrSide = 380;       // the code's rect, pixel for pixel at 1280x720
constexpr auto kRetry = 3.0;       // seconds before watching again after a loss
constexpr auto kOpening = 1500ms;  // the phones open their reveal view this long after
constexpr auto kRise = 400ms;      // an answer rises into place
constexpr float kRiseHeight = 40;  // from this far below
// The card marks share three colours across phases: this one also marks a seated player outside
// answering, kAnswering also marks the master there, and kPresent marks a player who is away.
constexpr Color kAnswered{46, 196, 182, 255};
constexpr Color kAnswering{255, 122, 107, 255};
constexpr Color kPresent{138, 131, 153, 255};

// Phase start, rise start and deadline all come from this one clock, which is what allows onFrame
// to subtract them from each other.
std::chrono::nanoseconds deviceNow() { return Device::current().clock().now(); }

// Where the question stands, by the master's word; a room before its first question waits.
std::string phaseOf(const Room& room) {
    auto phase = room.properties.getString(protocol::screen::Phase);
    return phase.empty() ? protocol::screen::waiting : phase;
}

}  // namespace

// Looks up every scene object once and keeps plain pointers, so the drawing methods use them
// without null checks.
ScreenControl::ScreenControl(SceneObject& owner) : Behaviour(owner) {
    auto& screen = object();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // The first card has no number and the others count from 1: "ScreenCard", "ScreenCard
        // (1)", up to "ScreenCard (5)" for the six slots.
        auto& card = screen.require(i == 0 ? std::string("ScreenCard") : "ScreenCard (" + std::to_string(i) + ")");
        auto& mark = card.require("Mark");
        cards_[i] = Card{&card,
                         &card.require("Photo").requireImage(),
                         &card.require("Name").requireLabel(),
                         &mark,
                         &mark.requireLabel(),
                         &mark.requireImage()};
    }
    roomName_ = &screen.require("TopBar/RoomName").requireLabel();
    players_ = &screen.require("TopBar/Players").requireLabel();
    lobby_ = &screen.require("Lobby");
    qrCode_ = &screen.require("Lobby/QrBack/QrCode").requireImage();
    code_ = &screen.require("Lobby/Code").requireLabel();
    link_ = &screen.require("Lobby/Link").requireLabel();
    answering_ = &screen.require("Answering");
    question_ = &screen.require("Answering/QuestionBox/Question").requireLabel();
    countdown_ = &screen.require("Answering/Countdown");
    seconds_ = &screen.require("Answering/Countdown/Seconds").requireLabel();
    secondsUnit_ = &screen.require("Answering/Countdown/Unit").requireLabel();
    answered_ = &screen.require("Answering/Answered").requireLabel();
    reveal_ = &screen.require("Reveal");
    revealQuestion_ = &screen.require("Reveal/RevealQuestion").requireLabel();
    stage_ = &screen.require("Reveal/Stage");
    // onFrame dereferences the opacity group on each frame of the reveal, so its absence has to
    // stop the setup here.
    if (!stage_->opacity) throw SceneError("Reveal/Stage needs an opacity group");
    // The resting height from the scene. onFrame sets the stage's y as an offset from this value,
    // so the rise cannot drift from one answer to the next.
    stageY_ = stage_->rect.y;
    bigPhoto_ = &screen.require("Reveal/Stage/BigCard/Photo").requireImage();
    bigName_ = &screen.require("Reveal/Stage/BigCard/Name").requireLabel();
    counter_ = &screen.require("Reveal/Stage/BigCard/Counter").requireLabel();
    answer_ = &screen.require("Reveal/Stage/AnswerBox/Answer").requireLabel();
    saved_ = &screen.require("Reveal/Stage/BigCard/Saved");
    savedText_ = &saved_->requireLabel();
    noCode_ = &screen.require("Lobby/QrBack/NoCode");
    opening_ = &screen.require("Reveal/Opening");
    sound_ = &screen.require("ShowSound").requireSound();
    connecting_ = &screen.require("Connecting");
    connectingText_ = &screen.require("Connecting/Text").requireLabel();
    // Gives the name that lost() passes to callLater something to run; the two strings must match.
    allowCallLater("rewatch", [this] { watch(); });
}

ScreenControl::~ScreenControl() = default;

// The room name and the avatars are set before watch(), which uses the name at once and leads to
// drawing with the avatars.
void ScreenControl::onFirstFrame() {
    room_ = gameSettings().screenRoom.value_or("");
    avatars_ = avatarPictures();
    watch();
}

// One attempt to connect and watch, used for the first start and for each retry. Both kinds of
// failure go to lost(), which plans the next attempt.
Task ScreenControl::watch() {
    // Handlers tied to the previous client go first, so that none of them redraws while the new
    // one is still connecting.
    subscriptions_.clear();
    connectingText_->text = "正在连接房间 " + room_ + " …";
    connecting_->setShown(true);
    auto& device = Device::current();
    const auto& settings = gameSettings();
    // A user id of its own, like a phone's, that no player draws: players' ids are digits only.
    RoomClientSettings clientSettings;
    clientSettings.appId = settings.appId;
    clientSettings.appKey = settings.appKey;
    clientSettings.userId = "screen" + std::to_string(device.random().below(10000000));
    clientSettings.gameVersion = protocol::gameVersion;
    clientSettings.serverAddress = settings.server;
    clientSettings.caFile = settings.caFile;
    auto client = device.service<RoomClientFactory>().make(device.io(), std::move(clientSettings));
    // The member is what the drawing code reads, while the local copy keeps this client alive
    // across the awaits below even if the member changes.
    client_ = client;
    if (auto failure = co_await logged(client->connect())) co_return lost("连不上房间服务器，稍后再试…");
    // The refusals differ only in the text shown. Even a closed room or one with too many screens
    // is tried again after kRetry.
    if (auto failure = co_await logged(client->watchRoom(room_))) {
        if (*failure == 4303) co_return lost("房间 " + room_ + " 的大屏幕已经够多了");
        if (*failure == 4314) co_return lost("房间 " + room_ + " 已关闭");
        co_return lost("没有找到房间 " + room_ + "，等它开好…");
    }
    // While this coroutine was suspended the member may have been replaced or reset; then this
    // attempt is out of date and must not touch the display.
    if (client_ != client) co_return;
    log().info("大屏幕在看房间 {}", room_);
    connecting_->setShown(false);
    // With no remembered phase, showRoom treats the current one as new: it restarts the phase
    // clock and, in a reveal, plays the sound again.
    shownPhase_.clear();
    timeUpAt_.reset();  // what it missed meanwhile, the master tells it now
    subscribe();
    showRoom();
}

// Drops the handlers before anything else, then leaves the message up until the next attempt
// replaces it. The old client stays in client_ until watch() assigns a new one.
void ScreenControl::lost(const std::string& why) {
    subscriptions_.clear();
    connectingText_->text = why;
    connecting_->setShown(true);
    callLater("rewatch", kRetry);
}

// The master closed the room or sent the screen away: it stays dark until someone starts it
// again, and lets its connection go.
void ScreenControl::ended(const std::string& why) {
    subscriptions_.clear();
    connectingText_->text = why;
    connecting_->setShown(true);
    client_.reset();
}

// Needs a client in client_, and expects subscriptions_ to have been cleared, since it only
// appends. Player events carry no detail that is used here: each one just triggers a redraw from
// the room itself.
void ScreenControl::subscribe() {
    auto& c = *client_;
    auto again = [this] { showRoom(); };
    subscriptions_.push_back(c.onPlayerJoined([again](const RoomPlayer&) { again(); }));
    subscriptions_.push_back(c.onPlayerLeft([again](const RoomPlayer&) { again(); }));
    subscriptions_.push_back(c.onPlayerActivityChanged([again](const RoomPlayer&) { again(); }));
    subscriptions_.push_back(c.onPlayerPropertiesChanged([again](const RoomPlayer&, const PropertyMap&) { again(); }));
    subscriptions_.push_back(c.onRoomPropertiesChanged([this](const PropertyMap& changed) {
        // The time is taken in before the redraw. If the same change also opens the question,
        // showRoom then enters answering with the deadline already set.
        if (changed.contains(protocol::screen::TimeLeftMs)) timeLeft(changed.getInt(protocol::screen::TimeLeftMs));
        showRoom();
    }));
    subscriptions_.push_back(c.onMasterChanged([again](const RoomPlayer&) { again(); }));
    subscriptions_.push_back(c.onEvent([this](std::uint8_t code, const PropertyMap& data, std::int32_t) {
        if (code == protocol::AnswerSavedEvent) answerSaved(data.getInt(protocol::payload::actor));
        if (code == protocol::CloseRoomEvent) ended("房主关闭了房间");
        if (code == protocol::BeginAnswerEvent && data.contains(protocol::payload::TimeLeftMs))
            timeLeft(data.getInt(protocol::payload::TimeLeftMs));
    }));
    subscriptions_.push_back(c.onConnectionLost([this](const std::string&) { lost("和房间断开了，正在重连…"); }));
    subscriptions_.push_back(c.onRemoved([this](int code, const std::string&) {
        // This code leads to ended(), so no retry follows; a removal with another code goes to
        // lost() and is tried again.
        if (code == 4207) return ended("房主让大屏幕离开了");
        lost("房间 " + room_ + " 已结束");
    }));
}

// Can be called at any time and as often as needed: without a current room it does nothing, and
// work meant to happen once per phase sits behind the comparison with shownPhase_.
void ScreenControl::showRoom() {
    const Room* room = client_ ? client_->currentRoom() : nullptr;
    if (!room) return;
    const auto name = room->properties.getString(protocol::room::Name);
    roomName_->text = name.empty() ? room->name : name;
    players_->text = std::to_string(room->players.size()) + " 位玩家";
    const auto now = phaseOf(*room);
    if (now != shownPhase_) {
        shownPhase_ = now;
        phaseSince_ = deviceNow();
        // Zero means that no answer has been shown in this phase yet; showReveal relies on it to
        // recognise the first one.
        shownActor_ = 0;
        saves_.clear();
        // Entering answering keeps the deadline, because the master's time can arrive before the
        // phase does. Resetting it here for every phase would lose the countdown of such a
        // question.
        if (now != protocol::screen::answering) timeUpAt_.reset();
        if (now == protocol::screen::reveal) sound_->play();
    }
    lobby_->setShown(now == protocol::screen::waiting);
    answering_->setShown(now == protocol::screen::answering);
    reveal_->setShown(now == protocol::screen::reveal);
    showCards(*room);
    if (now == protocol::screen::waiting) showLobby(*room);
    if (now == protocol::screen::answering) showAnswering(*room);
    if (now == protocol::screen::reveal) showReveal(*room);
}

// Built-in numbers 1 to 11 pick a picture directly. Zero or anything outside the array, such as
// 12, falls through to the account address, and without an address to picture 0.
PictureRef ScreenControl::avatar(const RoomPlayer& player) {
    const auto number = player.properties.getInt(protocol::player::profilePhoto);
    if (number > 0 && number < static_cast<std::int32_t>(avatars_.size())) return avatars_[number];
    const auto url = player.properties.getString(protocol::player::url);
    if (url.empty()) return avatars_[0];
    auto it = downloaded_.find(url);
    if (it == downloaded_.end()) {
        // The null entry is made before the download starts and marks the address as taken, so the
        // many redraws that follow do not fetch it again.
        downloaded_[url] = nullptr;
        download(url);
        return avatars_[0];
    }
    return it->second ? it->second : avatars_[0];
}

// The address is taken by value because the coroutine can outlive the caller's string.
Task ScreenControl::download(std::string url) {
    auto result = co_await Device::current().service<PictureDownloader>().fetch(url);
    if (result.networkError || !result.picture) co_return;  // the stand-by picture stays
    downloaded_[url] = result.picture;
    // Redraws everything, since the picture may belong to a card, the large photo or both.
    showRoom();
}

// Cards follow the order of room.players, so someone leaving moves the later players up. Players
// beyond the sixth get no card.
void ScreenControl::showCards(const Room& room) {
    const bool answering = phaseOf(room) == protocol::screen::answering;
    const bool cards = phaseOf(room) != protocol::screen::reveal;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        auto& card = cards_[i];
        card.object->setShown(cards && i < room.players.size());
        // The card was hidden just above; going on would index past the end of the player list.
        if (i >= room.players.size()) continue;
        const auto& player = room.players[i];
        card.name->text = player.properties.getString(protocol::player::name);
        card.photo->picture = avatar(player);
        const bool ready = player.properties.getBool(protocol::player::ready);
        // Being away is tested first, so it wins over an answer already given and over being the
        // master.
        if (!player.active) {
            card.markText->text = "暂时离开";
            card.markBack->color = kPresent;
        } else if (answering) {
            card.markText->text = ready ? "已作答" : "答题中…";
            card.markBack->color = ready ? kAnswered : kAnswering;
        } else {
            card.markText->text = room.masterActorId == player.actorId ? "房主" : "已就位";
            card.markBack->color = room.masterActorId == player.actorId ? kAnswering : kAnswered;
        }
    }
}

// A link published in the room's properties wins over one built here. Only when there is neither a
// published link nor a ready invitation service does the notice replace the code.
void ScreenControl::showLobby(const Room& room) {
    code_->text = room.code.empty() ? room.name : room.code;
    const auto& invitations = Device::current().service<Invitations>();
    const auto published = room.properties.getString(protocol::screen::JoinLink);
    if (published.empty() && !invitations.ready()) {
        link_->text.clear();
        qrCode_->picture = nullptr;
        noCode_->setShown(true);
        return;
    }
    noCode_->setShown(false);
    auto link = published.empty() ? invitations.link(room.name, room.code) : published;
    link_->text = link;
    // Redraws come with every room event, so a code is requested only when the link differs from
    // the last one requested.
    if (link != qrLink_) showQrCode(link);
}

Task ScreenControl::showQrCode(std::string link) {
    qrLink_ = link;
    PictureRef code = co_await Device::current().service<Invitations>().qrCode(link, kQrSide);
    // Requests may finish out of order. If the link changed while this one was waiting, its
    // picture is dropped instead of covering the newer code.
    if (qrLink_ == link) qrCode_->picture = code;
}

void ScreenControl::showAnswering(const Room& room) {
    question_->text = room.properties.getString(protocol::screen::Question);
    const auto active =
        std::count_if(room.players.begin(), room.players.end(), [](const RoomPlayer& p) { return p.active; });
    // Players who are away count on neither side: with four players, one of them away and two of
    // the others ready, the label reads "2 / 3".
    const auto ready = std::count_if(room.players.begin(), room.players.end(), [](const RoomPlayer& p) {
        return p.active && p.properties.getBool(protocol::player::ready);
    });
    answered_->text = std::to_string(ready) + " / " + std::to_string(active);
    // Needs both the room's time limit and a known deadline, so no countdown appears before the
    // master has told the time.
    countdown_->setShown(room.properties.getBool(protocol::room::TimeLimit) && timeUpAt_);
}

void ScreenControl::showReveal(const Room& room) {
    // The question without its source line: the answer has the screen.
    const auto question = room.properties.getString(protocol::screen::Question);
    // Without a line break find() returns npos, and substr() then keeps the whole question.
    revealQuestion_->text = question.substr(0, question.find('\n'));
    const std::int32_t actor = room.properties.getInt(protocol::screen::RevealActor);
    const auto it =
        std::find_if(room.players.begin(), room.players.end(), [&](const RoomPlayer& p) { return p.actorId == actor; });
    if (it == room.players.end()) return;  // a player who left keeps the last answer shown
    bigName_->text = it->properties.getString(protocol::player::name);
    bigPhoto_->picture = avatar(*it);
    const auto said = it->properties.getString(protocol::player::Answer);
    answer_->text = said.empty() ? "（没有作答）" : said;
    // The position is counted from one: the player at index 2 of 5 reads "第 3 / 5 位".
    counter_->text =
        "第 " + std::to_string(it - room.players.begin() + 1) + " / " + std::to_string(room.players.size()) + " 位";
    if (actor != shownActor_) {
        // The first answer rises as the opening ends; each next one at once, with its sound.
        const bool first = shownActor_ == 0;
        shownActor_ = actor;
        // With the reveal first seen at 10.0 s, the first answer starts to rise at 11.5 s and is
        // in place at 11.9 s.
        riseSince_ = first ? phaseSince_ + kOpening : deviceNow();
        if (!first) sound_->play();
    }
    showSaved();
}

// Turns the remaining time into a moment on this device's clock, so the countdown runs on its own
// between messages and the two devices' clocks need not agree.
void ScreenControl::timeLeft(std::int32_t milliseconds) {
    timeUpAt_ = deviceNow() + std::chrono::milliseconds(milliseconds);
    if (shownPhase_ == protocol::screen::answering) showRoom();
}

// Counts for any player, also one not on display, so stepping back to an answer shows its total
// for this reveal.
void ScreenControl::answerSaved(std::int32_t actorId) {
    ++saves_[actorId];
    if (shownPhase_ == protocol::screen::reveal) showSaved();
}

void ScreenControl::showSaved() {
    // Uses find() rather than operator[], which would add an entry for each answer merely looked
    // at.
    const auto it = saves_.find(shownActor_);
    const int saves = it == saves_.end() ? 0 : it->second;
    saved_->setShown(saves > 0);
    savedText_->text = saves > 1 ? std::to_string(saves) + " 人收藏了" : "有人收藏了";
}

void ScreenControl::onFrame() {
    const auto now = deviceNow();
    if (shownPhase_ == protocol::screen::answering && countdown_->shownSelf() && timeUpAt_) {
        const auto left = std::chrono::duration<double>(*timeUpAt_ - now).count();
        // Rounds up, so 4.2 s left reads 5 and zero appears only once the deadline is reached.
        // Past it the value stays at 0.
        const int whole = std::max(0, static_cast<int>(std::ceil(left)));
        seconds_->text = std::to_string(whole);
        // The phones say the time is up now; the master reveals a little later.
        secondsUnit_->text = whole > 0 ? "秒" : "时间到";
    }
    if (shownPhase_ == protocol::screen::reveal) {
        const bool opening = now - phaseSince_ < kOpening;
        opening_->setShown(opening);
        // The share of the rise completed, held between 0 and 1. After 100 ms of the 400 it is
        // 0.25: the stage is a quarter opaque and sits 30 units from its resting place.
        const double t = std::clamp(std::chrono::duration<double>(now - riseSince_) / kRise, 0.0, 1.0);
        // Hidden outright during the opening, because riseSince_ can still belong to an earlier
        // answer if no player matched this time.
        stage_->opacity->alpha = opening ? 0.0f : static_cast<float>(t);
        stage_->rect.y = stageY_ + static_cast<float>(1.0 - t) * kRiseHeight;
    }
}

}  // namespace qa
