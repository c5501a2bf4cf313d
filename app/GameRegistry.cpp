/*
 * Registers the question bank behaviour, then hands the same registry to the app, profile and
 * rooms parts in turn.
 */
#include "app/GameRegistry.h"

#include "app/AppRegistry.h"
#include "platform/core/Registry.h"
#include "profile/ProfileRegistry.h"
#include "questions/QuestionBank.h"
#include "rooms/RoomsRegistry.h"

namespace qa {

void registerGame(Registry& registry) {
    registry.behaviour<QuestionBank>("QuestionBank");
    registerApp(registry);
    registerProfile(registry);
    registerRooms(registry);
}

}  // namespace qa
