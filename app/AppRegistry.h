#pragma once

namespace qa {

class Registry;

// MainControl's start-up, consent and connection controls, the consent panel and the notices.
void registerApp(Registry& registry);

}  // namespace qa
