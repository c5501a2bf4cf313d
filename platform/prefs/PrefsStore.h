#pragma once
// Where a platform keeps the preferences between runs: a SQLite file on the desktop
// (PrefsSqliteStore.cpp), the browser's local storage in the page (PrefsBrowserStore.cpp). Prefs
// holds every value in memory; a store only reads them all once and then takes one frame's
// changed rows at a time, all of them or none.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qa {

// monostate: a value of a kind we never write, found in the store (reads as either default).
using PrefsValue = std::variant<std::monostate, std::int32_t, std::string>;

struct PrefsRow {
    const std::string& key;
    const PrefsValue& value;  // an int or a text, never monostate
};

class PrefsStore {
public:
    virtual ~PrefsStore() = default;
    // Hands over every stored key once; throws PrefsError when the store cannot be read.
    virtual void load(const std::function<void(std::string key, PrefsValue value)>& add) = 0;
    // Writes `rows` (in key order) in one commit that either lands whole or leaves the store as
    // it was; throws PrefsError in the second case.
    virtual void commit(const std::vector<PrefsRow>& rows) = 0;
};

// The platform's store named by `file`, created if needed; throws PrefsError naming it.
std::unique_ptr<PrefsStore> openPrefsStore(const std::filesystem::path& file);

}  // namespace qa
