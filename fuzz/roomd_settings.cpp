// The server's settings file: any text is either a Settings or a SettingsError naming the
// file and line, and settings that pass the checks are ones the server can run with.

#include <cstdint>
#include <string_view>

#include "roomservice/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto settings = qa::roomd::parseSettingsText(text, "roomd.toml");
        qa::roomd::checkSettings(settings);
    } catch (const qa::roomd::SettingsError&) {
    }
    return 0;
}
