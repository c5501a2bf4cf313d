// MainControl's profile copy, the start screen's welcome line, avatar and collection progress.
#include "app/MainControl.h"

#include "app/ServiceCall.h"
#include "platform/device/Device.h"
#include "platform/download/PictureDownloader.h"
#include "platform/prefs/Prefs.h"
#include "platform/roomclient/RoomClient.h"
#include "profile/Avatar.h"
#include "profile/PersonalInformation.h"
#include "protocol/RoomProtocol.h"
#include "questions/QuestionBank.h"

namespace qa {

namespace {
std::int32_t personalQuestionCount() {
    return static_cast<std::int32_t>(QuestionBank::_instance->PersonalQuestions->size());
}

void showProgress(Label& line, std::int32_t collection, std::int32_t completed) {
    line.text = "收集度: " + std::to_string(collection) + "/" + std::to_string(completed);
}
}  // namespace

void MainControl::PersonalInformationInitialization() {
    auto& prefs = Device::current().prefs();
    CollectionCompleted = personalQuestionCount();
    // A sex never stored reads 0 (未知) here as in the profile editor and on the cards.
    sex = prefs.getInt("SavedSex");
    if (prefs.has("SavedName")) {
        name = prefs.getString("SavedName");
        profilePhoto = prefs.getInt("SavedProfilePhoto");
        signature = prefs.getString("SavedSignature");
    }
    Collection = prefs.getInt("CollectionNumber");
    test->text = "欢迎！" + name;
    if (profilePhoto == 0) {
        url = prefs.getString("Avatar");
        DownSprite();
    }
    // A stored number outside the pictures (a damaged store) keeps the picture shown.
    if (!showAvatar(*profilePhotoImage, profilePhotoSprites, profilePhoto))
        log().info("stored avatar number {} has no picture; the start screen keeps its picture", profilePhoto);
    showProgress(*CollectionShow, Collection, CollectionCompleted);
}

void MainControl::FrushQuestion() {
    CollectionCompleted = personalQuestionCount();
    ChangeCollection();
}

void MainControl::ChangeCollection() {
    Collection = Device::current().prefs().getInt("CollectionNumber");
    showProgress(*CollectionShow, Collection, CollectionCompleted);
}

// Wherever a personal question gets its first answer, the count shows at once: on the start
// screen and, in a room, on the player's card on every device.
void MainControl::countCollectedAnswer() {
    auto& prefs = Device::current().prefs();
    prefs.setInt("CollectionNumber", prefs.getInt("CollectionNumber") + 1);
    ChangeCollection();
    if (client && client->currentRoom()) publishCollection();
}

Task MainControl::publishCollection() {
    auto current = client;
    PropertyMap count;
    count.set(protocol::player::Collection, Collection);
    co_await logged(current->setPlayerProperties(std::move(count)));
}

// Two downloads may run at once (start-up and sign-in); the last to finish sets the pictures.
// Only a failure to get a picture at all counts; a server's error page that decodes is shown.
Task MainControl::DownSprite() {
    auto result = co_await Device::current().service<PictureDownloader>().fetch(url);
    if (!result.networkError) {
        profilePhotoImage->picture = result.picture;
        PersonalInformation::_instance->PrifliePhotoSprites[0] = result.picture;
    }
    log().info("下载图像");
}

}  // namespace qa
