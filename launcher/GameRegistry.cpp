/*
 * Collects every name the scenes may use in one Registry, adding QuestionBank directly and leaving
 * the rest to each feature's own function. setupGameDevice() runs this before it loads a scene, so
 * a feature's names count only if its call stands here.
 */
#include "launcher/GameRegistry.h"

#include "app/AppRegistry.h"
#include "app/LoginRegistry.h"
#include "invite/InviteRegistry.h"
#include "platform/core/Registry.h"
#include "play/PlayRegistry.h"
#include "profile/ProfileRegistry.h"
#include "questions/QuestionBank.h"
#include "records/RecordsRegistry.h"
#include "records/SavedAnswersRegistry.h"
#include "rooms/RoomsRegistry.h"
#include "screen/ScreenRegistry.h"
#include "tutorial/TutorialRegistry.h"

namespace qa {

void registerGame(Registry& registry) {
    registry.behaviour<QuestionBank>("QuestionBank");
    registerApp(registry);
    registerLogin(registry);
    registerProfile(registry);
    registerRooms(registry);
    registerInvite(registry);
    registerPlay(registry);
    registerRecords(registry);
    registerSavedAnswers(registry);
    registerTutorial(registry);
    registerScreen(registry);
}

}  // namespace qa
