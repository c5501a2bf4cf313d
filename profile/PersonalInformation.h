#pragma once
// The profile editor: one per device, attached to "ChangePersonalInformationCanvas", reached
// through `_instance`. It loads the stored profile each time it opens, lets the player pick an
// avatar with the arrows and a sex with the toggles, and stores the profile on saving; the
// controller's copy is then reloaded. Entry 0 of its pictures is replaced by the downloaded
// account picture. Scene fields are plain pointers resolved when the editor is created.
// Main thread only.

#include "platform/core/Behaviour.h"
#include "platform/core/Components.h"

#include <array>
#include <cstdint>
#include <string>

namespace qa {

class PersonalInformation : public Behaviour {
public:
    explicit PersonalInformation(SceneObject& owner);
    ~PersonalInformation() override;

    std::string name = "未命名";
    std::int32_t sex = 1;
    std::int32_t profilePhoto = 0;
    std::string signature;
    SceneObject* ChangePersonalInformationCanvas = nullptr;
    InputField* NameInputField = nullptr;
    Image* PrifilePhotoShow = nullptr;
    SceneObject* RightArrow = nullptr;
    SceneObject* LeftArrow = nullptr;
    std::array<PictureRef, 12> PrifliePhotoSprites;
    std::array<Toggle*, 3> sexToggle{};  // entry n selects sex code n
    InputField* SignInputField = nullptr;
    SceneObject* TipCanvas = nullptr;
    Label* TipText = nullptr;
    static inline thread_local PersonalInformation* _instance = nullptr;

    void onCreated() override;
    void ChangePersonalInformation();
    void PersonalInformationInitialization();
    void ArrowHide();
    void ArrowButtonDown(std::int32_t rightOrLeft);
    void SexToggleButtonDown(std::int32_t togglesex);
    void Post();
};

}  // namespace qa
