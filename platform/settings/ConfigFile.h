#pragma once
// Reading the TOML settings file through the shared table of fields.

#include "platform/settings/Settings.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qa::settings {

// Applies every value of `file` to `settings`; each problem is appended as
// "<file>:<line>:<column>: <what>". Nothing of a file with a syntax error is applied.
void readConfigFile(const std::filesystem::path& file, Settings& settings, std::vector<std::string>& problems);
// The same for the text of a file; `file` only names it in the problems.
void readConfigText(std::string_view content, const std::filesystem::path& file, Settings& settings,
                    std::vector<std::string>& problems);

}  // namespace qa::settings
