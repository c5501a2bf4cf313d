#pragma once

namespace qa {

class Registry;

// The platform sign-in, the moments panel and the compliance notice's confirmation.
void registerLogin(Registry& registry);

}  // namespace qa
