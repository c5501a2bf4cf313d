// The game's settings file: any text either applies or leaves problems naming file, line and
// column; a text with problems is what stops a start, so none may escape as an exception.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    qa::Settings settings;
    std::vector<std::string> problems;
    qa::settings::readConfigText(text, "qagame.toml", settings, problems);
    if (problems.empty()) (void)settings.describe();
    return 0;
}
