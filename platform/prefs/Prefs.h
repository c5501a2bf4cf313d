#pragma once
// The device's persistent preferences: integers and texts under text keys, kept in one store
// per profile (PrefsStore.h: a SQLite file on the desktop, the browser's local storage in the
// page). A Prefs belongs to its device's main thread and is not shared.
//
// The whole store lives in memory, loaded when the store is opened; reads never touch the store
// and writes are visible the moment they are made. `commitFrame()`, called by the device at the
// end of every frame, hands the keys changed since the last commit to the store in one commit:
// a renumbering of thousands of records costs one commit, and a process killed at any moment
// leaves the store with either all or none of a frame's writes. A failed commit keeps the
// writes pending for the next frame. On the desktop (PrefsSqliteStore.cpp) the commit is one
// transaction (WAL journal, synchronous=FULL), its rows go out in batches, and copying the log
// back into the database is left to a `Checkpointer` thread.
//
// Each value is stored with its kind; reading a key as the other kind gives the default (0 or
// the empty text), the same as an absent key.

#include "platform/prefs/PrefsStore.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace qa {

class PrefsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Prefs {
public:
    // Opens the platform's store, creating it if needed; throws PrefsError naming the file if it
    // cannot be opened or is not a preferences store.
    static std::unique_ptr<Prefs> open(const std::filesystem::path& file);
    // Over a store of the caller's (tests replace the platform's store at this edge).
    Prefs(std::filesystem::path file, std::unique_ptr<PrefsStore> store);
    ~Prefs();  // commits what the frame in progress wrote
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    bool has(std::string_view key) const { return find(key) != nullptr; }
    std::int32_t getInt(std::string_view key) const;
    void setInt(std::string_view key, std::int32_t value);
    std::string getString(std::string_view key) const;
    void setString(std::string_view key, std::string_view text);

    // Writes every key changed since the last commit in one transaction; throws PrefsError on
    // failure, keeping the changes pending.
    void commitFrame();
    std::size_t pendingWrites() const { return dirty_.size(); }

    const std::filesystem::path& file() const { return file_; }

private:
    using Value = PrefsValue;
    struct Slot {
        Value value;
        bool dirty = false;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

    const Value* find(std::string_view key) const;
    void write(std::string_view key, Value value);

    std::filesystem::path file_;
    std::unique_ptr<PrefsStore> store_;
    Map values_;
    std::vector<Map::value_type*> dirty_;  // map nodes never move, so these stay valid
};

}  // namespace qa
