/*
 * Shows the moments panel as ordinary scene objects under the scene root. Opening looks the panel
 * up by name, builds it when there is none, and then shows it; the close button only hides it, so
 * the next opening finds the same objects again. Opening before a client id is set logs an error
 * and shows nothing.
 */
#include "platform/account/StandIns.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace qa {
namespace {

constexpr Color shade{58, 53, 80, 160};
constexpr Color cream{255, 246, 236, 255};
constexpr Color coral{255, 122, 107, 255};
constexpr Color deepText{58, 53, 80, 255};
constexpr Color white{255, 255, 255, 255};
constexpr Color faintText{138, 132, 153, 255};

SceneObject& addLabel(Scene& scene, SceneObject& parent, const char* name, Rect rect, std::string text, float size,
                      Color color, bool bold) {
    auto& o = scene.createChild(parent, name);
    o.rect = rect;
    o.label = Label{std::move(text), size, color, Align::Center, bold};
    return o;
}

}  // namespace

void StandInMomentsPanel::open(PanelOrientation orientation) {
    if (!clientId_) {
        log().error("the moments panel was opened before it was initialised");
        return;
    }
    auto* panel = scene_.root().child(panelName);
    // The lookup by name can still return an object already marked as destroyed, which must count
    // as missing so that a new panel is built.
    if (panel && panel->destroyed()) panel = nullptr;
    (panel ? *panel : build(orientation)).setShown(true);
}

// A full-screen shade with a card in the middle; in portrait the card is a narrow column.
SceneObject& StandInMomentsPanel::build(PanelOrientation orientation) {
    auto& panel = scene_.createChild(scene_.root(), panelName);
    panel.rect = Rect{0, 0, 1280, 720};
    panel.image = Image{nullptr, shade, 0};

    auto& card = scene_.createChild(panel, "Card");
    // Both shapes are centred in 1280x720: 240 + 800 + 240 across in landscape, 470 + 340 + 470 in
    // portrait.
    card.rect = orientation == PanelOrientation::Landscape ? Rect{240, 90, 800, 540} : Rect{470, 40, 340, 640};
    card.image = Image{nullptr, cream, 32};
    float w = card.rect.w;
    addLabel(scene_, card, "Title", Rect{0, 30, w, 70}, "动态", 44, coral, true);
    addLabel(scene_, card, "Text", Rect{40, 140, w - 80, 200}, "好友的动态会显示在这里", 30, deepText, false);
    // Said on the panel itself, so an empty page does not look like a fault.
    addLabel(scene_, card, "StandInNote", Rect{40, 350, w - 80, 40}, "本机替身：未连接平台的动态服务", 24, faintText, false);

    auto& close = scene_.createChild(card, "CloseButton");
    // Half the button's width is taken from the card's middle to centre it: x is 290 on the 800
    // wide card and 60 on the 340 wide one.
    close.rect = Rect{w / 2 - 110, card.rect.h - 110, 220, 72};
    close.image = Image{nullptr, coral, 36};
    close.button.emplace();
    close.button->binding.action = [&panel] { panel.setShown(false); };
    addLabel(scene_, close, "Text", Rect{0, 0, 220, 72}, "关闭", 32, white, true);
    return panel;
}

}  // namespace qa
