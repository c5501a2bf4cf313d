// The room screen's play objects (RoomControl), resolved once when the screen is created;
// every card's named parts are checked here too, so a broken layout stops start-up instead of
// a game.

#include "platform/core/SceneObject.h"
#include "play/CardParts.h"
#include "rooms/RoomControl.h"

namespace qa {

// Fills the pointers that other RoomControl methods dereference without a null check, so it has to
// run before them. A missing object ends it part way with a SceneError, leaving the fields after
// it unassigned.
void RoomControl::resolvePlayFields() {
    auto& screen = object();
    for (std::int32_t i = 0; i < cardCount; ++i) {
        CharacterCard[i] = &screen.require(cardName(i));
        // Built for its constructor's checks alone; the refresh methods build their own CardParts
        // from CharacterCard each time.
        CardParts check(*CharacterCard[i]);
        // Numbered from 0 without a blank, "NameButton0" to "NameButton5", unlike the cards, whose
        // first name has no number.
        WhichNameButton[i] = &screen.require("ShowAnswerCanvas/Names/NameButton" + std::to_string(i));
        WhichName[i] = &WhichNameButton[i]->require("WhichName").requireLabel();
        WhichNameBack[i] = &WhichNameButton[i]->requireImage();
    }
    // The smaller set of parts: ShowBigCard fills just these five, so the big card needs no crown,
    // ready or inputing group.
    BigCardParts checkBig(screen.require("BigCard"));
    GetQuestionCanvasShow = &screen.require("GetQuestionCanvasShow");
    getQuestionConfirm = &screen.require("GetQuestionCanvasShow/getQuestionConfirm").requireLabel();
    EdittorAnswerButton = &screen.require("EdittorAnswerButton");
    AnswerNowCanvas = &screen.require("AnswerNowCanvas");
    AnswerQuestionText = &screen.require("AnswerNowCanvas/AnswerQuestionText").requireLabel();
    AnsweringInput = &screen.require("AnswerNowCanvas/AnsweringInput").requireInput();
    HasAnswerWarning = &screen.require("HasAnswerWarning");
    RecoverWarning = &screen.require("RecoverWarning");
    OpeningWarning = &screen.require("OpeningWarning");
    open = &screen.require("OpenSound").requireSound();
    TimeIsUpWarning = &screen.require("TimeIsUpWarning");
    warning = &screen.require("WarningSound").requireSound();
    Countdown = &screen.require("RoomStatus/Countdown");
    ShowAnswerCanvas = &screen.require("ShowAnswerCanvas");
    ShowAnswersQuestion = &screen.require("ShowAnswerCanvas/ShowAnswersQuestion").requireLabel();
    ShowAnswer = &screen.require("ShowAnswerCanvas/ShowAnswer").requireLabel();
}

}  // namespace qa
