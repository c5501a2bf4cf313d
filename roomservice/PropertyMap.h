#pragma once
// A property map as the game sees it: text keys in first-written order, each value one of
// three kinds that never turn into one another on the way through the server.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace qa::roomd {

using Json = nlohmann::ordered_json;
using Value = std::variant<bool, std::int32_t, std::string>;

class PropertyMap {
public:
    using Entry = std::pair<std::string, Value>;

    const Value* find(const std::string& key) const;
    // Replaces the value in place, or appends the key at the end.
    void set(const std::string& key, Value value);
    void merge(const PropertyMap& changes);
    // How many keys the map would hold after merging `changes`.
    std::size_t sizeAfterMerge(const PropertyMap& changes) const;
    // The length of the map's JSON text, {"key":value,...}: what it adds to every snapshot
    // of its room. Kept up to date as keys are set.
    std::size_t jsonBytes() const { return 2 + entryBytes_ + (entries_.empty() ? 0 : entries_.size() - 1); }
    std::size_t jsonBytesAfterMerge(const PropertyMap& changes) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    Json toJson() const;
    // Appends the same text as toJson().dump(), without building the tree: for the push that
    // every event becomes.
    void appendJson(std::string& out) const;

private:
    std::vector<Entry> entries_;
    std::size_t entryBytes_ = 0;  // the entries' "key":value texts, without the commas
};

}  // namespace qa::roomd
