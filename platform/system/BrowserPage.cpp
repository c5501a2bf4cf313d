// In the page, the system browser is the browser the game runs in: an address opens in a new
// tab that has no hold on the game's page (noopener).
#include "platform/system/Browser.h"

#include "platform/system/Address.h"

#include <emscripten/emscripten.h>

namespace qa {
namespace {

// clang-format off
EM_JS(void, qa_open_tab, (const char* address), {
    // A pop-up blocker may refuse; with noopener, open() reports null even when it worked.
    window.open(UTF8ToString(address), "_blank", "noopener,noreferrer");
});
// clang-format on

}  // namespace

std::optional<std::string> spawnDetached(const std::vector<std::string>& argv) {
    return "a page cannot start " + (argv.empty() ? std::string("programs") : argv[0]);
}

BrowserOpen openInBrowser(std::string_view address, const ProgramSpawner&) {
    if (auto problem = webAddressProblem(address)) return {false, *problem};
    qa_open_tab(std::string(address).c_str());
    return {true, {}};
}

// The page's files are served beside it, under the same folder names as in its file system
// ("/assets/privacy.html" is "assets/privacy.html" next to the page), so a shipped page opens
// at that address relative to the page.
BrowserOpen openShippedPage(const std::filesystem::path& file, const ProgramSpawner&) {
    qa_open_tab(file.relative_path().generic_string().c_str());
    return {true, {}};
}

}  // namespace qa
