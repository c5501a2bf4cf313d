/*
 * Moves the player's profile between the device's prefs and the editor's widgets. Avatar number
 * and sex live in members that the arrow and toggle handlers change, while name and signature stay
 * in their input fields until saving reads them. Nothing reaches prefs before Post, so choices not
 * posted are overwritten by the stored values at the next opening, once a profile has been saved.
 */
#include "profile/PersonalInformation.h"

#include "app/MainControl.h"
#include "app/Services.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "profile/Avatar.h"

namespace qa {

namespace {
constexpr std::int32_t lastAvatar = 11;
constexpr const char* unnamed = "未命名";
}  // namespace

PersonalInformation::PersonalInformation(SceneObject& owner) : Behaviour(owner) {
    ChangePersonalInformationCanvas = &owner;
    NameInputField = &owner.require("NameInputField").requireInput();
    PrifilePhotoShow = &owner.require("PrifilePhotoShow").requireImage();
    RightArrow = &owner.require("RightArrow");
    LeftArrow = &owner.require("LeftArrow");
    // A copy of its own: MainControl::DownSprite must set entry 0 here for the arrows to show the
    // downloaded picture.
    PrifliePhotoSprites = avatarPictures();
    const char* sexes[] = {"sexToggle/Unknown", "sexToggle/Female", "sexToggle/Male"};
    for (std::size_t i = 0; i < sexToggle.size(); ++i) sexToggle[i] = &owner.require(sexes[i]).requireToggle();
    SignInputField = &owner.require("SignInputField").requireInput();
    TipCanvas = &owner.require("TipCanvas");
    TipText = &owner.require("TipCanvas/TipText").requireLabel();
}

PersonalInformation::~PersonalInformation() {
    // A later editor may already hold the pointer, so only the current holder clears it.
    if (_instance == this) _instance = nullptr;
}

void PersonalInformation::onCreated() { _instance = this; }

void PersonalInformation::ChangePersonalInformation() {
    ChangePersonalInformationCanvas->setShown(true);
    PersonalInformationInitialization();
    if (name != unnamed) NameInputField->text = name;
    ArrowHide();
    showAvatar(*PrifilePhotoShow, PrifliePhotoSprites, profilePhoto);
    // A stored code outside the three toggles (a damaged store) switches none of them.
    if (sex >= 0 && sex < static_cast<std::int32_t>(sexToggle.size()))
        sexToggle[static_cast<std::size_t>(sex)]->set(true);
    if (!signature.empty()) SignInputField->text = signature;
}

// "SavedName" marks a stored profile; without it name, avatar and signature keep their present
// values. Sex is read either way.
void PersonalInformation::PersonalInformationInitialization() {
    auto& prefs = Device::current().prefs();
    if (prefs.has("SavedName")) {
        name = prefs.getString("SavedName");
        profilePhoto = prefs.getInt("SavedProfilePhoto");
        signature = prefs.getString("SavedSignature");
    }
    sex = prefs.getInt("SavedSex");
}

void PersonalInformation::ArrowHide() {
    RightArrow->setShown(profilePhoto != lastAvatar);
    LeftArrow->setShown(profilePhoto != 0);
}

// 1 steps right, any other value left. At 11 a right step changes nothing, and at 0 a left one
// doesn't.
void PersonalInformation::ArrowButtonDown(std::int32_t rightOrLeft) {
    if (rightOrLeft == 1) {
        if (profilePhoto <= lastAvatar - 1) ++profilePhoto;
    } else if (profilePhoto >= 1) {
        --profilePhoto;
    }
    showAvatar(*PrifilePhotoShow, PrifliePhotoSprites, profilePhoto);
    ArrowHide();
}

void PersonalInformation::SexToggleButtonDown(std::int32_t togglesex) { sex = togglesex; }

// Both checks come before the first write, so a refused save leaves the stored profile whole.
// MainControl reloads from prefs, so its call must follow the writes.
void PersonalInformation::Post() {
    if (NameInputField->text.empty()) {
        TipCanvas->setShown(true);
        TipText->text = "昵称不能为空";
        return;
    }
    if (SignInputField->text.empty()) {
        TipCanvas->setShown(true);
        TipText->text = "个性签名不能为空";
        return;
    }
    auto& prefs = Device::current().prefs();
    prefs.setString("SavedName", NameInputField->text);
    prefs.setInt("SavedProfilePhoto", profilePhoto);
    prefs.setInt("SavedSex", sex);
    prefs.setString("SavedSignature", SignInputField->text);
    ChangePersonalInformationCanvas->setShown(false);
    MainControl::_instance->PersonalInformationInitialization();
}

}  // namespace qa
