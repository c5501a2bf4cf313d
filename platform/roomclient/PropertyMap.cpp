/*
 * Keeps typed values under unique text keys in the order they were first set, and converts them to
 * and from JSON. Writes from the initializer list, merge() and propertyMapFromJson() all go
 * through set(), which keeps the keys unique; the typed getters go through find() and valueOr().
 * JSON is checked value by value on the way in, and what does not fit raises PropertyMapError.
 */
#include "platform/roomclient/PropertyMap.h"

#include "platform/core/Utf8.h"

#include <algorithm>
#include <limits>

namespace qa {
namespace {

// An absent key and a value of another type both give the fallback, so getInt on a text returns 0.
template <typename T>
T valueOr(const PropertyValue* value, T fallback) {
    if (value == nullptr) return fallback;
    const T* typed = std::get_if<T>(value);
    return typed ? *typed : fallback;
}

PropertyValue valueFromJson(const std::string& key, const OrderedJson& json) {
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_string()) return json.get<std::string>();
    if (auto n = int32FromJson(json)) return *n;
    throw PropertyMapError("property \"" + key + "\": " + jsonForMessage(json) +
                           " is not a boolean, a 32-bit integer or a text");
}

}  // namespace

std::optional<std::int32_t> int32FromJson(const OrderedJson& json) {
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    // Tested first because is_number_integer() is also true for unsigned numbers:
    // 18446744073709551615 read as int64 would become -1 and pass the range check. Floating-point
    // numbers match neither branch, so even 2.0 gives nullopt.
    if (json.is_number_unsigned()) {
        const auto n = json.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(highest)) return static_cast<std::int32_t>(n);
    } else if (json.is_number_integer()) {
        const auto n = json.get<std::int64_t>();
        if (n >= lowest && n <= highest) return static_cast<std::int32_t>(n);
    }
    return std::nullopt;
}

std::string jsonForMessage(const OrderedJson& json) {
    if (json.is_array()) return "an array";
    if (json.is_object()) return "an object";
    auto text = json.dump();
    auto shown = utf8::truncate(text, 80);
    // The sizes differ only if the text was cut, and only then are the dots added.
    return shown.size() == text.size() ? text : shown + "...";
}

PropertyMap::PropertyMap(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) set(key, value);
}

void PropertyMap::set(std::string key, PropertyValue value) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) {
        entries_.emplace_back(std::move(key), std::move(value));
    } else {
        // An existing key keeps its place: setting a to 3 in {a: 1, b: 2} gives {a: 3, b: 2}.
        it->second = std::move(value);
    }
}

void PropertyMap::merge(const PropertyMap& changes) {
    // Keys absent from changes stay untouched; new ones are appended in the order changes has
    // them.
    for (const auto& [key, value] : changes) set(key, value);
}

const PropertyValue* PropertyMap::find(std::string_view key) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

bool PropertyMap::getBool(std::string_view key) const { return valueOr(find(key), false); }
std::int32_t PropertyMap::getInt(std::string_view key) const { return valueOr<std::int32_t>(find(key), 0); }
std::string PropertyMap::getString(std::string_view key) const { return valueOr(find(key), std::string()); }

OrderedJson toJson(const PropertyMap& map) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [key, value] : map) {
        // visit passes the value in its own type, so a boolean stays a JSON boolean. The key is
        // captured through an initializer because C++17 lambdas cannot capture a structured
        // binding directly.
        std::visit([&out, &k = key](const auto& v) { out[k] = v; }, value);
    }
    return out;
}

PropertyMap propertyMapFromJson(const OrderedJson& json) {
    if (!json.is_object()) throw PropertyMapError("a property map must be a JSON object, not " + jsonForMessage(json));
    PropertyMap map;
    // The first unsuitable value, such as null or a nested object, throws, and the partly filled
    // map is dropped.
    for (const auto& [key, value] : json.items()) map.set(key, valueFromJson(key, value));
    return map;
}

}  // namespace qa
