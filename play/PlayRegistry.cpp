/*
 * Gives the room screen's controls named operations that lead to methods of the two controllers.
 * Those bound with a panel find the screen when they run, then show the panel before the method or
 * hide it after. Panels that can be opened or closed by themselves are registered by path at the
 * end.
 */
#include "play/PlayRegistry.h"

#include "app/InstanceOps.h"
#include "app/MainControl.h"
#include "app/PanelOps.h"
#include "platform/core/SceneObject.h"
#include "play/CardParts.h"
#include "play/PanelBinding.h"
#include "play/PlayShared.h"
#include "rooms/RoomControl.h"

namespace qa {

void registerPlay(Registry& registry) {
    bindOp(registry, "MainControl", "Addnumber", &MainControl::Addnumber);
    // The control passes an integer, and every value but 0 means start.
    registry.operationWithInt("MainControl.StartCountOrEnd",
                              [](int isStart) { play::mainControl().StartCountOrEnd(isStart != 0); });

    bindOp(registry, "RoomControl", "GetQuestion", &RoomControl::GetQuestion);
    bindOp(registry, "RoomControl", "TellQuestiontoOther", &RoomControl::TellQuestiontoOther);
    bindOpWithInt(registry, "RoomControl", "ChangeAnswers", &RoomControl::ChangeAnswers);
    bindWithPanel(registry, "RoomControl", "StartAnswer", &RoomControl::StartAnswer, &RoomControl::AnswerNowCanvas,
                  PanelStep::ShowBefore);
    bindWithPanel(registry, "RoomControl", "EditorAnswer", &RoomControl::EditorAnswer, &RoomControl::AnswerNowCanvas,
                  PanelStep::ShowBefore);
    // Hiding comes last and happens even when FinishAnswer returns early because no question is
    // open. A RecoverWarning it has shown is another object and stays up.
    bindWithPanel(registry, "RoomControl", "FinishAnswer", &RoomControl::FinishAnswer, &RoomControl::AnswerNowCanvas,
                  PanelStep::HideAfter);
    bindWithPanel(registry, "RoomControl", "UsedAnswer", &RoomControl::UsedAnswer, &RoomControl::HasAnswerWarning,
                  PanelStep::HideAfter);
    bindWithPanel(registry, "RoomControl", "RecoverAnswer", &RoomControl::RecoverAnswer, &RoomControl::RecoverWarning,
                  PanelStep::HideAfter);
    registry.operationWithInt("RoomControl.ShowBigCard", [](int position) {
        auto& screen = play::roomControl();
        // Positions outside 0 to 5 are ignored, since they would index past the card array.
        if (position >= 0 && position < cardCount) screen.ShowBigCard(*screen.CharacterCard[position]);
    });

    registerPanels(registry, {"RoomCanvas/GetQuestionCanvasShow", "RoomCanvas/AnswerNowCanvas",
                              "RoomCanvas/HasAnswerWarning", "RoomCanvas/RecoverWarning", "RoomCanvas/ShowAnswerCanvas",
                              "RoomCanvas/TimeIsUpWarning", "RoomCanvas/OpeningWarning"});
}

}  // namespace qa
