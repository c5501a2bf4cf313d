#include "app/MainControl.h"

#include "app/ServiceCall.h"
#include "app/Services.h"
#include "platform/account/ComplianceKit.h"
#include "platform/core/Scene.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "platform/roomclient/RoomClient.h"
#include "protocol/RoomProtocol.h"

namespace qa {

MainControl::MainControl(SceneObject& owner) : Behaviour(owner) {
    auto& scene = owner.scene();
    test = &scene.require("StartCanvas/WelcomeText").requireLabel();
    profilePhotoImage = &scene.require("StartCanvas/ProfilePhoto").requireImage();
    profilePhotoSprites = avatarPictures();
    CollectionShow = &scene.require("StartCanvas/CollectionShow").requireLabel();
    RoomCanvas = &scene.require("RoomCanvas");
    CreatRoomCanvas = &scene.require("CreatRoomCanvas");
    Warning = &scene.require("Notices/Warning");
    WarningText = &scene.require("Notices/Warning/WarningText").requireLabel();
    KickWarning = &scene.require("Notices/KickWarning");
    CloseRoomWarning = &scene.require("Notices/CloseRoomWarning");
    DisconnectionWarning = &scene.require("Notices/DisconnectionWarning");
    ConnectSuccess = &scene.require("Notices/ConnectSuccess");
    QuitWarning = &scene.require("Notices/QuitWarning");
    QuitWarningText = &scene.require("Notices/QuitWarning/Text").requireLabel();
    Private = &scene.require("PrivateCanvas");
    antiWarning = &scene.require("Notices/antiWarning");
    // The delayed calls other parts schedule on the controller by name.
    allowCallLater("ChangeCard", [this] { ChangeCard(); });
    allowCallLater("closeOpen", [this] { closeOpen(); });
    allowCallLater("FiveCount", [this] { FiveCount(); });
    allowCallLater("retrySeat", [this] { retrySeat(); });
    allowCallLater("connectQuietly", [this] { connectQuietly(); });
}

MainControl::~MainControl() {
    // A newer controller may already have taken the slot, so it is cleared only while it still
    // points here.
    if (_instance == this) _instance = nullptr;
}

void MainControl::onCreated() {
    _instance = this;
    Device::current().setCloseHandler([this] { Quit(); });
}

void MainControl::onFirstFrame() {
    if (Device::current().prefs().getInt("Private") == 1) Start2();
}

void MainControl::OK() {
    // Stored before the start-up begins, so the next launch passes the gate in onFirstFrame by
    // itself.
    Device::current().prefs().setInt("Private", 1);
    Start2();
}

void MainControl::Opening() {
    // With setupGameDevice's default browser, an empty address opens the note shipped with the
    // game. A failure is only logged.
    auto result = Device::current().service<WebBrowser>().open(gameSettings().privacyUrl);
    if (!result) log().info("privacy note not opened: {}", result.reason);
}

// The room server runs inside this game: quitting drops every other player in its rooms, so
// the player is asked first. The window's close button asks the same.
void MainControl::Quit() {
    auto& device = Device::current();
    if (device.has<HostedServer>()) {
        auto players = device.service<HostedServer>().playersInRooms();
        const bool ownPlace = client && client->currentRoom();
        if (ownPlace && players > 0) --players;
        if (players > 0) {
            QuitWarningText->text =
                "本机服务器的房间里还有 " + std::to_string(players) + " 位玩家，退出会让他们全部掉线";
            QuitWarning->setShown(true);
            return;
        }
    }
    QuitAnyway();
}

void MainControl::QuitAnyway() { Device::current().requestQuit(); }

// Not a coroutine itself: the question state, sign-in set-up and profile are handled in plain
// calls before the connection run is created. Passing false keeps a successful first connection
// quiet.
Task MainControl::Start2() {
    RoomNowQuestion = protocol::waitingForFirstQuestion;
    SDKint();
    PersonalInformationInitialization();
    return connectRun(false);
}

Task MainControl::RetryConnect() { return connectRun(true); }

RoomClientSettings MainControl::clientSettings() const {
    const auto& settings = gameSettings();
    RoomClientSettings out;
    out.appId = settings.appId;
    out.appKey = settings.appKey;
    out.userId = randId;
    out.secure = true;
    out.gameVersion = protocol::gameVersion;
    out.serverAddress = settings.server;
    out.caFile = settings.caFile;
    return out;
}

std::shared_ptr<RoomClient> MainControl::newClient() {
    auto& device = Device::current();
    randId = std::to_string(device.random().below(10000000));
    client = device.service<RoomClientFactory>().make(device.io(), clientSettings());
    return client;
}

// A failure of another kind than a room-service error goes on up and ends the run, skipping
// the subscription. A seat kept from an earlier run is taken again first: the same user id
// and session, back in the same place.
Task MainControl::connectRun(bool announceSuccess) {
    if (hasKeptSeat()) {
        auto resumed = seatClient();
        auto handler = resumed->onEvent(
            [this](std::uint8_t code, const PropertyMap& data, std::int32_t sender) { OnEvent(code, data, sender); });
        auto failure = co_await attempt(resumed->reconnectAndRejoin());
        if (resumed != client) co_return;
        eventSubscription_ = std::move(handler);
        if (!failure) {
            isConnection = true;
            if (announceSuccess) ConnectSuccess->setShown(true);
            showRoomResumed();
            co_return;
        }
        seatNotResumed(*failure);
    }
    auto last = newClient();
    auto failure = co_await logged(last->connect());
    if (failure == protocol::error::UserIdInUse) {
        last = newClient();
        failure = co_await logged(last->connect());  // a second failure: no notice, no third attempt
    } else if (failure) {
        WarningShow("链接失败,请重新链接");
    }
    if (!failure) {
        isConnection = true;
        if (announceSuccess) ConnectSuccess->setShown(true);
    }
    if (last == client)
        eventSubscription_ = last->onEvent(
            [this](std::uint8_t code, const PropertyMap& data, std::int32_t sender) { OnEvent(code, data, sender); });
}

Task MainControl::REconnection() {
    DisconnectionWarning->setShown(false);
    // The copy keeps this client alive across the wait even if a connection run replaces the
    // member meanwhile.
    auto current = client;
    if (!current) co_return;
    // A failure ends it here, silently: the player is already on the start screen.
    if (co_await attempt(current->reconnectAndRejoin())) co_return;
    // Reached only once the rejoin has succeeded. The returned Task is not awaited, so the notice
    // does not wait for the leaving to finish.
    exitRoom();
    WarningShow("正在连接服务器，请点击确定");
}

// There is one panel for all these messages, so a new text replaces one still on show.
void MainControl::WarningShow(const std::string& warningText) {
    Warning->setShown(true);
    WarningText->text = warningText;
}

// The kit hears of the end of play at quit and again at destruction, as it always has.
void MainControl::onQuit() { Device::current().service<ComplianceKit>().leaveGame(); }

void MainControl::onDestroyed() {
    Device::current().service<ComplianceKit>().leaveGame();
    // The handler set in onCreated captures this object, so it must go before the object does, or
    // closing the window would call into a destroyed controller.
    Device::current().setCloseHandler(nullptr);
    if (_instance == this) _instance = nullptr;
}

}  // namespace qa
