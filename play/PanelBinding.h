#pragma once
// Controls that run a screen operation together with opening or closing one of the screen's
// panels: the answering panel is opened by the start and edit buttons and closed by
// finishing, and a dialog's confirm button closes its dialog. The operations themselves never
// open or close these panels. Main thread of the device the control belongs to.

#include "app/InstanceOps.h"
#include "platform/core/SceneObject.h"

#include <string>

namespace qa {

enum class PanelStep { ShowBefore, HideAfter };

template <typename T>
void bindWithPanel(Registry& registry, const char* className, const char* opName, void (T::*op)(),
                   SceneObject* T::*panel, PanelStep step) {
    registry.operation(std::string(className) + "." + opName, [className, op, panel, step] {
        auto& screen = instanceOf<T>(className);
        if (step == PanelStep::ShowBefore) (screen.*panel)->setShown(true);
        (screen.*op)();
        if (step == PanelStep::HideAfter) (screen.*panel)->setShown(false);
    });
}

}  // namespace qa
