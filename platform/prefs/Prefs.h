#pragma once
// The device's persistent preferences: integers and texts under text keys, kept in one SQLite
// file per profile. A Prefs belongs to its device's main thread and is not shared.
//
// The whole store lives in memory, loaded when the file is opened; reads never touch the file
// and writes are visible the moment they are made. `commitFrame()`, called by the device at the
// end of every frame, writes the keys changed since the last commit in one transaction (WAL
// journal, synchronous=FULL): a renumbering of thousands of records costs one commit, and a
// process killed at any moment leaves the file intact with either all or none of a frame's
// writes. A failed commit keeps the writes pending for the next frame. Rows go out in batches,
// and copying the log back into the database is left to a `Checkpointer` thread, so the frame
// pays only for appending its rows to the log and syncing it.
//
// Each value is stored with its kind; reading a key as the other kind gives the default (0 or
// the empty text), the same as an absent key.

#include "platform/prefs/Checkpointer.h"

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

struct sqlite3;

namespace qa {

class PrefsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Prefs {
public:
    // Creates the file if needed; throws PrefsError naming the file if it cannot be opened or
    // is not a preferences database.
    static std::unique_ptr<Prefs> open(const std::filesystem::path& file);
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
    // monostate: a value of a kind we never write, found in the file (reads as either default).
    using Value = std::variant<std::monostate, std::int32_t, std::string>;
    struct Slot {
        Value value;
        bool dirty = false;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;
    class Statement;

    Prefs(std::filesystem::path file, sqlite3* db);
    void configure();
    void load();
    const Value* find(std::string_view key) const;
    void write(std::string_view key, Value value);
    void writeRows();
    static constexpr std::size_t batchRows = 200;
    void execute(const char* sql);
    [[noreturn]] void fail(std::string_view doing) const;

    std::filesystem::path file_;
    sqlite3* db_;
    std::unique_ptr<Statement> upsert_;
    std::unique_ptr<Statement> upsertBatch_;
    std::unique_ptr<Checkpointer> checkpointer_;
    Map values_;
    std::vector<Map::value_type*> dirty_;  // map nodes never move, so these stay valid
};

}  // namespace qa
