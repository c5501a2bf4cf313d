#pragma once
// The shared screen (ours): a television or laptop that everyone in the room sees. It watches
// the room of the settings (`--screen ROOM`, or `?screen=ROOM` in the page) through a room
// client of its own, without a place in it, and draws what the room is doing: before a
// question the way in (QR code, short code) and the players' cards; while answering the
// question, who has answered and the countdown; at the reveal the one answer the master's
// 下一个 / 上一个 choose, large, with a short rise and a sound as each appears. Everything it
// shows comes from the room's properties and the players', so a screen that comes back after
// a lost connection shows the same again. Attached to "ScreenCanvas". Main thread only.

#include "platform/core/Behaviour.h"
#include "platform/core/Components.h"
#include "platform/core/Task.h"
#include "platform/roomclient/Signal.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qa {

class RoomClient;
struct Room;
struct RoomPlayer;

class ScreenControl : public Behaviour {
public:
    explicit ScreenControl(SceneObject& owner);
    ~ScreenControl() override;

    void onFirstFrame() override;  // starts watching
    void onFrame() override;       // the countdown and the answer's rise

private:
    struct Card {
        SceneObject* object = nullptr;
        Image* photo = nullptr;
        Label* name = nullptr;
        SceneObject* mark = nullptr;
        Label* markText = nullptr;
        Image* markBack = nullptr;
    };

    Task watch();  // again by name ("rewatch"), a few seconds after the room was lost
    void lost(const std::string& why);
    void ended(const std::string& why);
    void subscribe();
    void showRoom();
    void showCards(const Room& room);
    void showLobby(const Room& room);
    void showAnswering(const Room& room);
    void showReveal(const Room& room);
    void showSaved();
    void answerSaved(std::int32_t actorId);
    void timeLeft(std::int32_t milliseconds);
    Task showQrCode(std::string link);
    // The player's built-in avatar, or his account picture once downloaded (the stand-by
    // picture until then).
    PictureRef avatar(const RoomPlayer& player);
    Task download(std::string url);

    std::shared_ptr<RoomClient> client_;
    std::vector<Subscription> subscriptions_;
    std::array<PictureRef, 12> avatars_{};
    std::string room_;

    std::array<Card, 6> cards_{};
    Label* roomName_ = nullptr;
    Label* players_ = nullptr;
    SceneObject* lobby_ = nullptr;
    Image* qrCode_ = nullptr;
    Label* code_ = nullptr;
    Label* link_ = nullptr;
    SceneObject* answering_ = nullptr;
    Label* question_ = nullptr;
    SceneObject* countdown_ = nullptr;
    Label* seconds_ = nullptr;
    Label* secondsUnit_ = nullptr;
    Label* answered_ = nullptr;
    SceneObject* reveal_ = nullptr;
    Label* revealQuestion_ = nullptr;
    SceneObject* stage_ = nullptr;
    Image* bigPhoto_ = nullptr;
    Label* bigName_ = nullptr;
    Label* counter_ = nullptr;
    Label* answer_ = nullptr;
    SceneObject* saved_ = nullptr;
    Label* savedText_ = nullptr;
    SceneObject* noCode_ = nullptr;
    SceneObject* opening_ = nullptr;
    Sound* sound_ = nullptr;
    SceneObject* connecting_ = nullptr;
    Label* connectingText_ = nullptr;

    // What is on screen, to tell a change from a repeat of the same.
    std::string shownPhase_;
    std::int32_t shownActor_ = 0;
    std::string qrLink_;
    std::chrono::nanoseconds phaseSince_{0};  // device time the phase was first seen
    std::chrono::nanoseconds riseSince_{0};   // device time the shown answer appeared
    // When the open question's time is up, by the master's word; none yet for a screen that
    // came in mid-question until the master tells it.
    std::optional<std::chrono::nanoseconds> timeUpAt_;
    float stageY_ = 0;
    std::map<std::int32_t, int> saves_;             // by actor, in this reveal
    std::map<std::string, PictureRef> downloaded_;  // account pictures by address; null while on the way
};

}  // namespace qa
