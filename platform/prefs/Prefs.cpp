/*
 * Serves reads and writes from a map in memory and hands the changed entries to the store
 * together. The constructor fills values_ from the store, write() changes a slot and queues it in
 * dirty_, and commitFrame() turns that queue into rows and empties it.
 */
#include "platform/prefs/Prefs.h"

#include "platform/core/Log.h"

#include <algorithm>

namespace qa {

std::unique_ptr<Prefs> Prefs::open(const std::filesystem::path& file) {
    return std::make_unique<Prefs>(file, openPrefsStore(file));
}

Prefs::Prefs(std::filesystem::path file, std::unique_ptr<PrefsStore> store)
    : file_(std::move(file)), store_(std::move(store)) {
    try {
        store_->load([this](std::string key, Value value) { values_.emplace(std::move(key), Slot{std::move(value)}); });
    } catch (const PrefsError& e) {
        throw PrefsError("cannot open preferences store " + file_.string() + ": " + e.what());
    }
}

Prefs::~Prefs() {
    try {
        // An exception must not leave a destructor, so a failed last commit is only logged.
        commitFrame();
    } catch (const PrefsError& e) {
        log().error("{}", e.what());
    }
}

const Prefs::Value* Prefs::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second.value;
}

std::int32_t Prefs::getInt(std::string_view key) const {
    auto value = find(key);
    auto number = value ? std::get_if<std::int32_t>(value) : nullptr;
    return number ? *number : 0;
}

std::string Prefs::getString(std::string_view key) const {
    auto value = find(key);
    auto text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string();
}

void Prefs::setInt(std::string_view key, std::int32_t value) { write(key, Value{value}); }

void Prefs::setString(std::string_view key, std::string_view text) { write(key, Value{std::string(text)}); }

void Prefs::write(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), Slot{}).first;
    it->second.value = std::move(value);
    // The flag queues a key once however often it is written: setInt("a", 1) and then setInt("a",
    // 2) commit a single row holding 2.
    if (!it->second.dirty) {
        it->second.dirty = true;
        dirty_.push_back(&*it);
    }
}

void Prefs::commitFrame() {
    if (dirty_.empty()) return;
    // In key order the SQLite B-tree is written page after page instead of all over the file.
    std::sort(dirty_.begin(), dirty_.end(), [](auto a, auto b) { return a->first < b->first; });
    std::vector<PrefsRow> rows;
    rows.reserve(dirty_.size());
    // Rows refer to the key and value inside the map without copying them, so values_ must not
    // change until commit returns.
    for (auto* entry : dirty_) rows.push_back(PrefsRow{entry->first, entry->second.value});
    store_->commit(rows);
    // Reached only when commit did not throw; otherwise flags and queue stay as they are for the
    // next attempt.
    for (auto* entry : dirty_) entry->second.dirty = false;
    dirty_.clear();
}

}  // namespace qa
