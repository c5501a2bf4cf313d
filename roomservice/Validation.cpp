/*
 * Turns untrusted JSON into typed values, or throws a RequestError whose code says what was wrong.
 * parseEnvelope comes first: it parses the frame within bounds derived from Limits, then checks
 * the request id and the operation name. Fields then reads one object by name: each typed reader
 * goes through take(), which notes the name so that finish(), called after the last reader, can
 * refuse the rest. Property maps go through readProperties, which checks the count, then each key,
 * then its value. Integers everywhere narrow through asInt32.
 */
#include "roomservice/Validation.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "roomservice/Errors.h"
#include "roomservice/FrameParser.h"

namespace qa::roomd {
namespace {

// No request object has more fields than this; property maps are held to max_keys.
constexpr std::size_t kMostFields = 16;
constexpr std::size_t kMostDepth = 8;

// Gives nothing for a number with a fraction or exponent, a number outside 32 bits, or a value
// that is no number; callers choose the error.
std::optional<std::int32_t> asInt32(const Json& value) {
    // Unsigned must be tested first, because the JSON library also reports unsigned numbers as
    // integers. Read as int64, 18446744073709551615 would wrap to -1 and pass the range test
    // below.
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return static_cast<std::int32_t>(v);
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(v);
        }
    }
    return std::nullopt;
}

// Sizes are bytes, not characters: with the default limit of 64, a key of 33 two-byte UTF-8
// letters (66 bytes) is refused. `name` is the field that holds the key, used only in the message.
void checkKey(const std::string& key, const Limits& limits, std::string_view name) {
    if (key.empty() || key.size() > limits.maxKeyBytes) {
        throw RequestError(ErrorCode::BadKey,
                           fmt::format("'{}': a key must have 1 to {} bytes", name, limits.maxKeyBytes));
    }
}

// Null, lists, nested objects, fractions and integers past 32 bits all fall through to
// BadValueKind. An empty text is accepted as a value, unlike in checkedText.
Value readValue(const Json& value, const Limits& limits, const std::string& key) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if (s.size() > limits.maxTextBytes) {
            throw RequestError(ErrorCode::TextTooLong,
                               fmt::format("'{}': text longer than {} bytes", key, limits.maxTextBytes));
        }
        return s;
    }
    if (auto i = asInt32(value)) {
        return *i;
    }
    throw RequestError(ErrorCode::BadValueKind,
                       fmt::format("'{}': a value must be true/false, an integer within 32 bits or a text", key));
}

// What any request can hold: objects nest three deep (the message, its options, their
// property map) and lists hold keys, user ids or actor ids; a little room is left above.
ParseBounds requestBounds(const Limits& limits) {
    // The larger of the two is needed because one bound serves both property maps and request
    // objects: with max_keys set to 4, a request may still have 16 fields, and readProperties
    // enforces the 4. With the defaults (64 keys, 32 players) the bounds come to 8, 64, 64 and 2 *
    // 64 + 64 + 2 * 16 = 224.
    std::size_t mostKeys = std::max(limits.maxKeys, kMostFields);
    std::size_t mostEntries = std::max(mostKeys, static_cast<std::size_t>(limits.maxPlayers));
    return ParseBounds{kMostDepth, mostKeys, mostEntries, 2 * mostKeys + mostEntries + 2 * kMostFields};
}

}  // namespace

// Keeps pointers to the object and the limits, not copies, so both must outlive this reader and
// any reader made from it by object().
Fields::Fields(const Json& object, const Limits& limits, std::string context)
    : object_(&object), limits_(&limits), context_(std::move(context)) {
    taken_.reserve(8);
}

// The name is noted even when the field is absent, which does no harm in finish(). A field present
// as null is not absent: it comes back as a pointer and the readers refuse its kind.
const Json* Fields::take(std::string_view name) {
    taken_.push_back(name);
    auto it = object_->find(name);
    return it == object_->end() ? nullptr : &*it;
}

void Fields::missing(std::string_view name) const {
    throw RequestError(ErrorCode::BadField, fmt::format("{}: field '{}' is missing", context_, name));
}

void Fields::wrongKind(std::string_view name, std::string_view expected) const {
    throw RequestError(ErrorCode::BadField, fmt::format("{}: field '{}' must be {}", context_, name, expected));
}

// The kind is checked before get_ref, which throws the library's own exception on a value that is
// not a string. wrongKind does not return, so the code after it can rely on the kind.
std::string Fields::checkedText(const Json& value, std::string_view name, std::size_t maxBytes) const {
    if (!value.is_string()) {
        wrongKind(name, "a text");
    }
    const auto& s = value.get_ref<const std::string&>();
    if (s.empty()) {
        throw RequestError(ErrorCode::BadField, fmt::format("{}: field '{}' must not be empty", context_, name));
    }
    if (s.size() > maxBytes) {
        throw RequestError(ErrorCode::TextTooLong,
                           fmt::format("{}: field '{}' is longer than {} bytes", context_, name, maxBytes));
    }
    return s;
}

std::optional<std::string> Fields::text(std::string_view name, std::size_t maxBytes) {
    const Json* v = take(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    return checkedText(*v, name, maxBytes);
}

std::optional<bool> Fields::boolean(std::string_view name) {
    const Json* v = take(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_boolean()) {
        wrongKind(name, "true or false");
    }
    return v->get<bool>();
}

// Both ends are allowed. A wrong kind and a value out of range get the same refusal, which names
// the range.
std::optional<std::int32_t> Fields::integer(std::string_view name, std::int32_t min, std::int32_t max) {
    const Json* v = take(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    auto i = asInt32(*v);
    if (!i || *i < min || *i > max) {
        wrongKind(name, fmt::format("an integer from {} to {}", min, max));
    }
    return i;
}

std::optional<PropertyMap> Fields::properties(std::string_view name) {
    const Json* v = take(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    return readProperties(*v, *limits_, name);
}

std::optional<std::vector<std::string>> Fields::keyList(std::string_view name) {
    auto keys = textList(name, limits_->maxKeys, limits_->maxKeyBytes);
    if (keys) {
        for (const auto& key : *keys) {
            checkKey(key, *limits_, name);
        }
    }
    return keys;
}

// An empty list passes here, unlike in integerList, but an empty text inside it is refused by
// checkedText. The count is checked before anything is copied.
std::optional<std::vector<std::string>> Fields::textList(std::string_view name, std::size_t maxCount,
                                                         std::size_t maxBytes) {
    const Json* v = take(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_array() || v->size() > maxCount) {
        wrongKind(name, fmt::format("a list of at most {} texts", maxCount));
    }
    std::vector<std::string> out;
    for (const auto& item : *v) {
        out.push_back(checkedText(item, name, maxBytes));
    }
    return out;
}

// The list must hold at least one integer if it is present; a caller sees absence as nullopt,
// never as an empty list. Duplicates are kept, in the order sent.
std::optional<std::vector<std::int32_t>> Fields::integerList(std::string_view name, std::size_t maxCount) {
    const Json* v = take(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_array() || v->empty() || v->size() > maxCount) {
        wrongKind(name, fmt::format("a list of 1 to {} integers", maxCount));
    }
    std::vector<std::int32_t> out;
    for (const auto& item : *v) {
        auto i = asInt32(item);
        if (!i) {
            wrongKind(name, "a list of integers within 32 bits");
        }
        out.push_back(*i);
    }
    return out;
}

// The nested reader has its own list of names read, so it needs its own finish(); the parent's
// covers just the name of the object. Its context grows by a dot and the name, so errors give the
// whole path.
std::optional<Fields> Fields::object(std::string_view name) {
    const Json* v = take(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_object()) {
        wrongKind(name, "an object");
    }
    return Fields(*v, *limits_, fmt::format("{}.{}", context_, name));
}

// Must come after every reader and accept() call for the object, since a field not yet read counts
// as unknown. Names are compared exactly, case included.
void Fields::finish() const {
    for (const auto& [key, value] : object_->items()) {
        if (std::find(taken_.begin(), taken_.end(), key) == taken_.end()) {
            throw RequestError(ErrorCode::BadField, fmt::format("{}: unknown field '{}'", context_, key));
        }
    }
}

// Fills a local map, so a bad entry throws before the caller has received anything.
PropertyMap readProperties(const Json& value, const Limits& limits, std::string_view name) {
    if (!value.is_object()) {
        throw RequestError(ErrorCode::BadField, fmt::format("'{}' must be an object", name));
    }
    if (value.size() > limits.maxKeys) {
        throw RequestError(ErrorCode::TooManyKeys, fmt::format("'{}' has more than {} keys", name, limits.maxKeys));
    }
    PropertyMap out;
    for (const auto& [key, item] : value.items()) {
        checkKey(key, limits, name);
        out.set(key, readValue(item, limits, key));
    }
    return out;
}

// `id` is an output that must survive the throw: the caller can echo it only if it was set before
// the refusal.
Envelope parseEnvelope(std::string_view text, const Limits& limits, std::optional<std::int32_t>& id) {
    ParsedFrame parsed = parseFrameText(text, requestBounds(limits));
    if (parsed.fault != ParsedFrame::Fault::None) {
        // There is no parsed body to look in after a fault, so the id is sought in the raw text.
        id = scanRequestId(text);
        auto code = parsed.fault == ParsedFrame::Fault::TooMany ? ErrorCode::TooManyKeys : ErrorCode::BadMessage;
        throw RequestError(code, parsed.detail);
    }
    Json& body = parsed.body;
    if (!body.is_object()) {
        throw RequestError(ErrorCode::BadMessage, "a message must be a JSON object");
    }
    auto it = body.find("id");
    // A missing id, 1.5, "7" and 3000000000 all end up as no value here, and -1 is caught by the
    // sign test, so one message covers them.
    auto value = it == body.end() ? std::nullopt : asInt32(*it);
    if (!value || *value < 0) {
        throw RequestError(ErrorCode::BadMessage, "'id' must be a non-negative integer within 32 bits");
    }
    // Set before 'op' is checked, so a refusal for a bad 'op' already carries the id.
    id = value;
    auto op = body.find("op");
    if (op == body.end() || !op->is_string()) {
        throw RequestError(ErrorCode::BadMessage, "'op' must be a text");
    }
    // Copied out while `op` still points into the body, which is moved into the envelope next. The
    // body keeps its "id" and "op" fields, so a Fields over it must accept() them before finish().
    std::string name = op->get<std::string>();
    return Envelope{*value, std::move(name), std::move(body)};
}

}  // namespace qa::roomd
