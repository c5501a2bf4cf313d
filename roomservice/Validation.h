#pragma once
// Message validation: every request is read and checked here, whole, before anything acts
// on it. A reader throws RequestError with the code a client can act on (bad field, bad
// value kind, over-long key or text, too many keys), so a refused request changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "roomservice/PropertyMap.h"
#include "roomservice/Settings.h"

namespace qa::roomd {

// The fields of one JSON object, each read at most once; finish() refuses whatever was not
// read, so a misspelt field is an error instead of a silent default.
class Fields {
public:
    Fields(const Json& object, const Limits& limits, std::string context);

    std::optional<std::string> text(std::string_view name, std::size_t maxBytes);
    std::optional<bool> boolean(std::string_view name);
    std::optional<std::int32_t> integer(std::string_view name, std::int32_t min, std::int32_t max);
    std::optional<PropertyMap> properties(std::string_view name);
    std::optional<std::vector<std::string>> keyList(std::string_view name);
    std::optional<std::vector<std::string>> textList(std::string_view name, std::size_t maxCount, std::size_t maxBytes);
    std::optional<std::vector<std::int32_t>> integerList(std::string_view name, std::size_t maxCount);
    std::optional<Fields> object(std::string_view name);
    // Marks a field as read elsewhere (the envelope's "id" and "op").
    void accept(std::string_view name) { taken_.push_back(name); }

    // For a field that must be there: the value, or a refusal naming the field.
    template <class T>
    T required(std::optional<T> value, std::string_view name) const {
        if (!value) {
            missing(name);
        }
        return std::move(*value);
    }

    void finish() const;

private:
    const Json* take(std::string_view name);
    [[noreturn]] void missing(std::string_view name) const;
    [[noreturn]] void wrongKind(std::string_view name, std::string_view expected) const;
    std::string checkedText(const Json& value, std::string_view name, std::size_t maxBytes) const;

    const Json* object_;
    const Limits* limits_;
    std::string context_;
    std::vector<std::string_view> taken_;  // field names are literals of the operations
};

// Checks a property map: an object of at most max_keys keys, each key 1..max_key_bytes,
// each value a boolean, a 32-bit integer or a text of at most max_text_bytes.
PropertyMap readProperties(const Json& value, const Limits& limits, std::string_view name);

// One incoming message, parsed: the request id (when it could be read) and the object.
struct Envelope {
    std::int32_t id = 0;
    std::string op;
    Json body;
};

// Parses the text of a frame; throws RequestError(BadMessage) with what it could not read
// (nested deeper than any request), or TooManyKeys for an object or list larger than any
// request holds. The id is filled in as soon as it can be read (from the text itself when it
// does not parse), so a refusal can still echo it.
Envelope parseEnvelope(std::string_view text, const Limits& limits, std::optional<std::int32_t>& id);

}  // namespace qa::roomd
