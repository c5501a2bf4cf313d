#pragma once
// The table of settings that the file and the flags share: each field's file key, flag, kind and
// check. One check serves both sources, so a value is judged the same wherever it comes from.

#include "platform/settings/Settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace qa::settings {

enum class Kind { text, integer, boolean };
using RawValue = std::variant<std::string, std::int64_t, bool>;

struct Field {
    const char* fileKey;  // dotted ("window.width"); null for a flag-only field
    const char* flag;     // "--width"; null for a file-only field
    Kind kind;
    const char* help;
    // Checks `value` and stores it; returns the problem instead when there is one.
    std::optional<std::string> (*apply)(Settings& settings, const RawValue& value);
};

std::span<const Field> fields();
const Field* fieldForFileKey(std::string_view key);
const char* kindName(Kind kind);

// The application key: its own field, because it also comes from the environment.
const Field& appKeyField();

}  // namespace qa::settings
