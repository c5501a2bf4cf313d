/*
 * Makes the solo answering screen and the personal answer record known to the registry: each
 * behaviour and its callable methods by name, and the panels by their scene paths.
 */
#include "records/RecordsRegistry.h"

#include "app/InstanceOps.h"
#include "app/PanelOps.h"
#include "records/AnswerMyself.h"
#include "records/MyAnswerRecord.h"

namespace qa {

void registerRecords(Registry& registry) {
    registry.behaviour<AnswerMyself>("AnswerMyself");
    bindOp(registry, "AnswerMyself", "AnswerMyselfButtonDown", &AnswerMyself::AnswerMyselfButtonDown);
    bindOp(registry, "AnswerMyself", "PersonalQuestionBankIsOn", &AnswerMyself::PersonalQuestionBankIsOn);
    bindOp(registry, "AnswerMyself", "GetQuestion", &AnswerMyself::GetQuestion);
    bindOp(registry, "AnswerMyself", "Post", &AnswerMyself::Post);

    registry.behaviour<MyAnswerRecord>("MyAnswerRecord");
    // MainItemButtonDown is not bound, since it needs a prefix and a position, which a tapped row
    // supplies.
    bindOp(registry, "MyAnswerRecord", "ToggleChange", &MyAnswerRecord::ToggleChange);

    registerPanels(registry, {"AnswerMyselfCanvas", "AnswerMyselfCanvas/Warning", "MyAnswerRecordCanvas",
                              "MyAnswerRecordCanvas/Answer"});
}

}  // namespace qa
