// The page's preferences store: the browser's local storage, which outlives a reload and a
// closed tab. Each key is an item of its own, its value tagged with its kind ("i" + decimal or
// "s" + text). A frame's rows are first written as one journal item, in a single storage call
// that lands whole or not at all, and only then copied into their items; a journal found at
// load (the tab closed during the copy) is copied first, so the store always reads as the last
// frame whose journal was written.
#include "platform/prefs/Prefs.h"

#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace qa {
namespace {

// clang-format off
EM_JS(void, qa_prefs_replay, (const char* prefixText), {
    const prefix = UTF8ToString(prefixText);
    const journal = localStorage.getItem(prefix + "journal");
    if (journal === null) return;
    for (const row of JSON.parse(journal)) localStorage.setItem(prefix + "v:" + row[0], row[1]);
    localStorage.removeItem(prefix + "journal");
});

// Every item of the store as one JSON object, for C++ to read in one go; the caller frees it.
EM_JS(char*, qa_prefs_load, (const char* prefixText), {
    const prefix = UTF8ToString(prefixText) + "v:";
    const all = {};
    for (let i = 0; i < localStorage.length; ++i) {
        const item = localStorage.key(i);
        if (item.startsWith(prefix)) all[item.substring(prefix.length)] = localStorage.getItem(item);
    }
    const text = JSON.stringify(all);
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

// 0 when the journal is written (the frame has landed), else 1 and nothing changed.
EM_JS(int, qa_prefs_commit, (const char* prefixText, const char* rowsText), {
    const prefix = UTF8ToString(prefixText);
    let rows = JSON.parse(UTF8ToString(rowsText));
    const left = localStorage.getItem(prefix + "journal");
    if (left !== null) rows = JSON.parse(left).concat(rows);
    try {
        localStorage.setItem(prefix + "journal", JSON.stringify(rows));
    } catch (e) {
        return 1;
    }
    try {
        for (const row of rows) localStorage.setItem(prefix + "v:" + row[0], row[1]);
        localStorage.removeItem(prefix + "journal");
    } catch (e) {
        // Storage full while copying: the journal keeps the frame and is copied again later.
    }
    return 0;
});
// clang-format on

PrefsValue decode(const std::string& stored) {
    if (stored.size() > 1 && stored[0] == 'i') {
        char* end = nullptr;
        long long number = std::strtoll(stored.c_str() + 1, &end, 10);
        if (*end == 0 && number >= INT32_MIN && number <= INT32_MAX) return static_cast<std::int32_t>(number);
    }
    if (!stored.empty() && stored[0] == 's') return stored.substr(1);
    return std::monostate{};
}

std::string encode(const PrefsValue& value) {
    if (auto number = std::get_if<std::int32_t>(&value)) return "i" + std::to_string(*number);
    return "s" + std::get<std::string>(value);
}

class BrowserStore : public PrefsStore {
public:
    explicit BrowserStore(const std::filesystem::path& file) : name_(file.string()), prefix_("qagame:" + name_ + ":") {}

    void load(const std::function<void(std::string, PrefsValue)>& add) override {
        qa_prefs_replay(prefix_.c_str());
        char* text = qa_prefs_load(prefix_.c_str());
        auto all = nlohmann::json::parse(text, nullptr, false);
        std::free(text);
        if (!all.is_object()) throw PrefsError("the browser's storage cannot be read");
        for (auto& [key, value] : all.items())
            add(key, value.is_string() ? decode(value.get<std::string>()) : PrefsValue{});
    }

    void commit(const std::vector<PrefsRow>& rows) override {
        auto out = nlohmann::json::array();
        for (const auto& row : rows) out.push_back({row.key, encode(row.value)});
        // Texts reach the store through checked inputs and replies; a byte that is not UTF-8
        // would make the whole frame unwritable, so it is stored as U+FFFD instead.
        auto text = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (qa_prefs_commit(prefix_.c_str(), text.c_str()) != 0)
            throw PrefsError("preferences store " + name_ + ": the browser's storage is full or refused the frame");
    }

private:
    std::string name_;
    std::string prefix_;
};

}  // namespace

std::unique_ptr<PrefsStore> openPrefsStore(const std::filesystem::path& file) {
    return std::make_unique<BrowserStore>(file);
}

}  // namespace qa
