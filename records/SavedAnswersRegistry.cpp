/*
 * Connects named operations to the methods behind saving a revealed answer and browsing or
 * deleting saved ones. Operations are bound by behaviour name and operation name, in plain,
 * integer-taking or panel-linked form. The strings are independent of the member pointers beside
 * them, so renaming a method leaves its operation name unchanged.
 */
#include "records/SavedAnswersRegistry.h"

#include "app/InstanceOps.h"
#include "app/PanelOps.h"
#include "play/PanelBinding.h"
#include "records/RecordOtherAnswerControl.h"
#include "rooms/RoomControl.h"

namespace qa {

void registerSavedAnswers(Registry& registry) {
    bindOp(registry, "RoomControl", "ifCanSave", &RoomControl::ifCanSave);
    // Tied to the isSaveOrNot panel, which ifCanSave shows only while the current slot has not
    // been saved.
    bindWithPanel(registry, "RoomControl", "SaveOthersAnser", &RoomControl::SaveOthersAnser, &RoomControl::isSaveOrNot,
                  PanelStep::HideAfter);

    registry.behaviour<RecordOtherAnswerControl>("RecordOtherAnswerControl");
    bindOp(registry, "RecordOtherAnswerControl", "AddPage", &RecordOtherAnswerControl::AddPage);
    bindOp(registry, "RecordOtherAnswerControl", "negiPage", &RecordOtherAnswerControl::negiPage);
    // Bound with an integer because the method takes one, unlike the paging operations above.
    bindOpWithInt(registry, "RecordOtherAnswerControl", "getAnswerShowRight",
                  &RecordOtherAnswerControl::getAnswerShowRight);
    bindOpWithInt(registry, "RecordOtherAnswerControl", "DeleteOrNot", &RecordOtherAnswerControl::DeleteOrNot);
    bindWithPanel(registry, "RecordOtherAnswerControl", "DeleteConfirm", &RecordOtherAnswerControl::DeleteConfirm,
                  &RecordOtherAnswerControl::DeteleWarning, PanelStep::HideAfter);

    registerPanels(registry, {"RoomCanvas/isSaveOrNot", "RoomCanvas/SavedWarning", "RoomCanvas/SaveSuccess",
                              "OtherAnswerCanvas", "OtherAnswerCanvas/DeteleWarning"});
}

}  // namespace qa
