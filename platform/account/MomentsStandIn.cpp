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

// A place in each layout, so the panel follows the screen when it turns.
void placeIn(Scene& scene, SceneObject& o, Rect sideways, Rect upright) {
    o.places = Places{{sideways}, {upright}};
    o.applyPlace(scene.orientation());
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

// A full-screen shade with a card in the middle; in portrait the card is a narrow column. The
// card keeps its width in the upright layout, where it sits lower.
SceneObject& StandInMomentsPanel::build(PanelOrientation orientation) {
    auto& panel = scene_.createChild(scene_.root(), panelName);
    placeIn(scene_, panel, Rect{0, 0, 1280, 720}, Rect{0, 0, 720, 1280});
    panel.image = Image{nullptr, shade, 0};

    auto& card = scene_.createChild(panel, "Card");
    if (orientation == PanelOrientation::Landscape)
        placeIn(scene_, card, Rect{320, 90, 640, 540}, Rect{40, 300, 640, 540});
    else
        placeIn(scene_, card, Rect{470, 40, 340, 640}, Rect{190, 320, 340, 640});
    card.image = Image{nullptr, cream, 32};
    float w = card.rect.w;
    addLabel(scene_, card, "Title", Rect{0, 30, w, 70}, "动态", 44, coral, true);
    addLabel(scene_, card, "Text", Rect{40, 130, w - 80, 200}, "好友的动态会显示在这里", 34, deepText, false);
    // Said on the panel itself, so an empty page does not look like a fault.
    addLabel(scene_, card, "StandInNote", Rect{40, 340, w - 80, 48}, "本机替身：未连接平台的动态服务", 28, faintText,
             false);

    auto& close = scene_.createChild(card, "CloseButton");
    close.rect = Rect{w / 2 - 130, card.rect.h - 128, 260, 96};
    close.image = Image{nullptr, coral, 48};
    close.button.emplace();
    close.button->binding.action = [&panel] { panel.setShown(false); };
    addLabel(scene_, close, "Text", Rect{0, 0, 260, 96}, "关闭", 36, white, true);
    return panel;
}

}  // namespace qa
