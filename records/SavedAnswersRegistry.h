#pragma once

namespace qa {

class Registry;

// The saved answers of others: the reveal view's save controls and the saved-answers screen.
void registerSavedAnswers(Registry& registry);

}  // namespace qa
