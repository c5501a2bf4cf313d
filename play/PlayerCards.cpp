// The player cards (RoomControl, MainControl): card position i always shows the player at
// position i of the room's player list at the moment of the refresh. The cards hold nothing
// but what they show; every refresh rewrites them from the players' published properties.

#include "app/MainControl.h"
#include "app/ServiceCall.h"
#include "platform/core/Log.h"
#include "platform/core/LogText.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/download/PictureDownloader.h"
#include "platform/prefs/Prefs.h"
#include "platform/roomclient/RoomClient.h"
#include "play/CardParts.h"
#include "play/PlayShared.h"
#include "profile/Avatar.h"
#include "protocol/RoomProtocol.h"
#include "rooms/RoomControl.h"

#include <algorithm>

namespace qa {

using namespace protocol;

namespace {

std::int32_t shownPlayers(const Room* room) {
    return room ? std::min<std::int32_t>(static_cast<std::int32_t>(room->players.size()), cardCount) : 0;
}

// Resumes with true once the service has told this client of its own player's changed
// properties. The service answers a change before it tells the members of it, the writer
// included, and the room mirror follows only that news; cards filled before it would show the
// own card empty. Resumes with false when the room ends for this device first: the connection
// is lost, the service removes the player, or he leaves (the room's subscriptions end).
CallbackAwaitable<bool> ownPropertiesArrive(RoomClient& client, std::vector<Subscription>& roomSubscriptions) {
    return CallbackAwaitable<bool>([&client, &roomSubscriptions](Completer<bool> done) {
        auto watches = std::make_shared<std::vector<Subscription>>();
        auto finish = [done, watches](bool arrived) {
            done.succeed(arrived);
            watches->clear();
        };
        watches->push_back(client.onPlayerPropertiesChanged([&client, finish](const RoomPlayer& p, const PropertyMap&) {
            const Room* room = client.currentRoom();
            if (room && p.actorId == room->ownActorId) finish(true);
        }));
        watches->push_back(client.onConnectionLost([finish](const std::string&) { finish(false); }));
        watches->push_back(client.onRemoved([finish](int, const std::string&) { finish(false); }));
        roomSubscriptions.emplace_back([finish] { finish(false); });
    });
}

}  // namespace

Task MainControl::SetCharacter() {
    auto c = play::requireClient();
    PropertyMap profile{{player::name, name},
                        {player::sex, sex},
                        {player::profilePhoto, profilePhoto},
                        {player::signature, signature},
                        {player::Collection, Collection}};
    // Back on a kept seat, the answer published before stays: the same card, the same state.
    if (std::exchange(seatResumed_, false)) {
        const Room* room = c->currentRoom();
        if (const RoomPlayer* own = room ? room->ownPlayer() : nullptr)
            SaveAnswer = own->properties.getString(player::Answer);
    } else {
        profile.set(player::ready, false);
        profile.set(player::Answer, std::string());
    }
    profile.set(player::url, Device::current().prefs().getString("Avatar"));
    if (!co_await logged(c->setPlayerProperties(std::move(profile))) &&
        !co_await ownPropertiesArrive(*c, roomSubscriptions_))
        co_return;
    const Room* room = c->currentRoom();
    auto count = room ? static_cast<std::int32_t>(room->players.size()) : 0;
    ChangeCard();
    play::roomControl().ShowCharacterCard(count);
}

void MainControl::ChangeCard() {
    if (iscloseroom) return;
    auto& screen = play::roomControl();
    for (std::int32_t i = 0; i < shownPlayers(play::currentRoom()); ++i) {
        const auto& p = play::currentRoom()->players[i];
        const auto& props = p.properties;
        std::string playerName = props.getString(player::name);
        screen.ChangeCharacterPoor(i, playerName, props.getInt(player::sex), props.getInt(player::profilePhoto),
                                   props.getString(player::signature), props.getInt(player::Collection),
                                   props.getString(player::url), p.userId);
        // The dimming goes with the player: a card that passes to another player shows his state.
        screen.dimCard(i, p.active);
        log().info("{}{}", i, logText(playerName));  // another player's text: one line, never a forged one
    }
}

void MainControl::ChangeCardName() {
    auto& screen = play::roomControl();
    for (std::int32_t i = 0; i < shownPlayers(play::currentRoom()); ++i) {
        screen.WhichNameButton[i]->setShown(true);
        screen.WhichName[i]->text = getPlayerName(i);
    }
}

std::int32_t MainControl::getPlayerCount() const {
    const Room* room = play::currentRoom();
    return room ? static_cast<std::int32_t>(room->players.size()) : 0;
}

std::string MainControl::getPlayerName(std::int32_t playerIndex) const {
    const Room* room = play::currentRoom();
    if (!room || playerIndex < 0 || playerIndex >= static_cast<std::int32_t>(room->players.size())) return {};
    return room->players[playerIndex].properties.getString(player::name);
}

// The crown goes by the user id of the master the service names, on every device: a name can
// be shared, and the role moves on when the master leaves for good.
void RoomControl::ChangeCharacterPoor(std::int32_t number, const std::string& name, std::int32_t sex,
                                      std::int32_t profilePhoto, const std::string& signature, std::int32_t collection,
                                      const std::string& url, const std::string& userId) {
    if (number < 0 || number >= cardCount) return;
    CardParts card(*CharacterCard[number]);
    if (cardUserIds[number] != userId) {
        // Another player's picture must not stand in while this one's is chosen or downloaded.
        cardUserIds[number] = userId;
        card.ProfilePhoto.picture = MainControl::_instance->profilePhotoSprites[0];
    }
    card.PeopleName.text = name;
    const Room* room = play::currentRoom();
    card.Crown.alpha = room && userId == room->masterUserId() ? 1.0f : 0.0f;
    if (auto sexText = sexLabel(sex)) card.Sex.text = sexText;
    if (profilePhoto != 0)
        showAvatar(card.ProfilePhoto, MainControl::_instance->profilePhotoSprites, profilePhoto);
    else
        DownSprite(number, url);
    card.Signature.text = signature;
    card.Collection.text =
        std::to_string(collection) + "/" + std::to_string(MainControl::_instance->CollectionCompleted);
}

// Several downloads for one card may run at once (a join refreshes four times); the last to
// finish sets the picture, unless the card has passed to another player meanwhile.
Task RoomControl::DownSprite(std::int32_t number, std::string url) {
    const std::string owner = cardUserIds[number];
    auto result = co_await Device::current().service<PictureDownloader>().fetch(url);
    if (!result.networkError && cardUserIds[number] == owner)
        CardParts(*CharacterCard[number]).ProfilePhoto.picture = result.picture;
    log().info("下载图像");
}

void RoomControl::ShowCharacterCard(std::int32_t number) {
    for (auto* card : CharacterCard) card->setShown(false);
    for (std::int32_t i = 0; i < std::min(number, cardCount); ++i) CharacterCard[i]->setShown(true);
}

void RoomControl::PlayerReady(std::int32_t number, bool isready) {
    if (number < 0 || number >= cardCount) return;
    CardParts card(*CharacterCard[number]);
    card.Ready.alpha = isready ? 1.0f : 0.0f;
    if (isready)
        card.Inputing.alpha = 0;
    else if (MainControl::_instance->RoomIsAnswering)
        card.Inputing.alpha = 1;
}

void RoomControl::allInputOrNot(bool isShow) {
    log().info("Input");
    for (auto* card : CharacterCard) CardParts(*card).Inputing.alpha = isShow ? 1.0f : 0.0f;
}

// The card of the player who has this actor id, wherever the player list has moved him.
void RoomControl::getPlayerActiveOrNot(std::int32_t ActorId, bool isactive) {
    auto position = play::playerPosition(ActorId);
    if (position && *position < cardCount) dimCard(*position, isactive);
}

// Only the card's opacity: its look is the scene's, and a card at less than half strength reads
// as away at a glance while its name stays legible.
void RoomControl::dimCard(std::int32_t position, bool isactive) {
    CardParts(*CharacterCard[position]).Whole.alpha = isactive ? 1.0f : inactiveCardAlpha;
}

void RoomControl::ShowBigCard(SceneObject& littleCard) {
    BigCard->setShown(true);
    CardParts from(littleCard);
    BigCardParts to(*BigCard);
    to.PeopleName.text = from.PeopleName.text;
    to.Sex.text = from.Sex.text;
    to.ProfilePhoto.picture = from.ProfilePhoto.picture;
    to.Signature.text = from.Signature.text;
    to.Collection.text = from.Collection.text;
    if (auto position = cardPosition(littleCard.name())) whichBigCard = *position;
}

}  // namespace qa
