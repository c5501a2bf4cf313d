#pragma once
// The room service's property map: text keys, each holding a boolean, a 32-bit integer or a
// text. Room properties, player properties, event payloads and match properties all use it.
// Keys keep the order in which they were first set, because the game writes its maps "in this
// order" and the service keeps that order for every reader. Reading an absent key, or a key of
// another kind, gives false, 0 or the empty text: no reader treats that as an error.
//
// The JSON form is an object whose values keep their kind; anything else (null, fractions,
// integers beyond 32 bits, arrays, objects) is refused with a PropertyMapError naming the key.
// It uses nlohmann's ordered_json, since the plain json type would sort the keys.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace qa {

using PropertyValue = std::variant<bool, std::int32_t, std::string>;
using OrderedJson = nlohmann::ordered_json;

class PropertyMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PropertyMap {
public:
    using Entry = std::pair<std::string, PropertyValue>;

    PropertyMap() = default;
    // Later entries with an already listed key replace its value, as set() does.
    PropertyMap(std::initializer_list<Entry> entries);

    // Replaces the value in place (the key keeps its position) or appends the key.
    void set(std::string key, PropertyValue value);
    // The keys of `changes` replace or join the stored ones; the others stay.
    void merge(const PropertyMap& changes);

    const PropertyValue* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    bool getBool(std::string_view key) const;
    std::int32_t getInt(std::string_view key) const;
    std::string getString(std::string_view key) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    friend bool operator==(const PropertyMap&, const PropertyMap&) = default;

private:
    std::vector<Entry> entries_;
};

// The JSON integer as a 32-bit one; empty for other kinds and for integers out of range.
std::optional<std::int32_t> int32FromJson(const OrderedJson& json);

// A received value as an error message shows it: a scalar as written (cut short), an array or
// an object by its kind alone. Writing out a whole container would recurse once per level, and
// a broken server can nest one deeper than the stack holds.
std::string jsonForMessage(const OrderedJson& json);

OrderedJson toJson(const PropertyMap& map);
// Throws PropertyMapError when `json` is not an object or holds a value of another kind.
PropertyMap propertyMapFromJson(const OrderedJson& json);

}  // namespace qa
