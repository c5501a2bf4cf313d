/*
 * Keeps properties in a flat vector, searched linearly, beside a running count of the bytes their
 * JSON text takes. set() is the one place that changes either, and merge() goes through it, so the
 * two stay in step. The size helpers must mirror appendQuoted() and appendValue() exactly: a
 * change to the escaping on one side alone would make the reported lengths wrong.
 */
#include "roomservice/PropertyMap.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include <fmt/format.h>

namespace qa::roomd {
namespace {

// JSON string escaping as the JSON library writes it: quote, backslash and control
// characters, everything else (valid UTF-8, checked when it was parsed) as it is.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    // Start of the plain stretch not yet written. It is copied in one append when an escape or the
    // end is reached: for a"b that is a, then the escaped quote, then b.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c)); break;
        }
    }
    out.append(text.substr(run));
    out += '"';
}

void appendValue(std::string& out, const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) {
        out += *b ? "true" : "false";
    } else if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
        // The longest value, -2147483648, takes 11 characters, so the conversion always fits.
        char digits[12];
        auto end = std::to_chars(digits, digits + sizeof digits, *i).ptr;
        out.append(digits, end);
    } else {
        appendQuoted(out, std::get<std::string>(value));
    }
}

// The length appendQuoted() gives `text`.
std::size_t quotedBytes(std::string_view text) {
    // Starts at 2 for the enclosing quotes; a tab then adds 2, byte 0x01 adds 6 and a plain byte
    // 1.
    std::size_t bytes = 2;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        bool shortEscape = c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t';
        bytes += c >= 0x20 && !shortEscape ? 1 : shortEscape ? 2 : 6;
    }
    return bytes;
}

std::size_t valueBytes(const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) {
        return *b ? 4 : 5;
    }
    if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
        char digits[12];
        return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, *i).ptr - digits);
    }
    return quotedBytes(std::get<std::string>(value));
}

// The 1 is the colon: "a":true counts 3 + 1 + 4 = 8.
std::size_t entryBytes(const std::string& key, const Value& value) { return quotedBytes(key) + 1 + valueBytes(value); }

}  // namespace

const Value* PropertyMap::find(const std::string& key) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

void PropertyMap::set(const std::string& key, Value value) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    // Measured before the move below empties the value. Adding the new size before subtracting the
    // old also keeps the unsigned total from wrapping: true to false under "a" goes 8, 17, 9.
    entryBytes_ += entryBytes(key, value);
    if (it == entries_.end()) {
        entries_.emplace_back(key, std::move(value));
    } else {
        entryBytes_ -= entryBytes(key, it->second);
        it->second = std::move(value);
    }
}

void PropertyMap::merge(const PropertyMap& changes) {
    for (const auto& [key, value] : changes) {
        set(key, value);
    }
}

std::size_t PropertyMap::sizeAfterMerge(const PropertyMap& changes) const {
    std::size_t added = 0;
    for (const auto& entry : changes) {
        // Keys within changes are unique, because set() never appends one twice, so no new key is
        // counted double.
        if (find(entry.first) == nullptr) {
            ++added;
        }
    }
    return entries_.size() + added;
}

std::size_t PropertyMap::jsonBytesAfterMerge(const PropertyMap& changes) const {
    std::size_t bytes = entryBytes_;
    std::size_t count = entries_.size();
    for (const auto& [key, value] : changes) {
        bytes += entryBytes(key, value);
        if (const Value* old = find(key)) {
            bytes -= entryBytes(key, *old);
        } else {
            ++count;
        }
    }
    // Braces, entries and commas: {"a":true} merged with {"a":false,"b":1} gives 8 + 9 - 8 + 5 =
    // 14 bytes in 2 entries, so 2 + 14 + 1 = 17.
    return 2 + bytes + (count == 0 ? 0 : count - 1);
}

void PropertyMap::appendJson(std::string& out) const {
    out += '{';
    for (const auto& [key, value] : entries_) {
        // Comparing addresses spots the first entry without a counter; it works only while the
        // loop binds by reference.
        if (&key != &entries_.front().first) {
            out += ',';
        }
        appendQuoted(out, key);
        out += ':';
        appendValue(out, value);
    }
    out += '}';
}

Json PropertyMap::toJson() const {
    Json out = Json::object();
    for (const auto& [key, value] : entries_) {
        // Assigns the held alternative itself, so a bool stays a JSON boolean and an integer a
        // number.
        std::visit([&, &k = key](const auto& v) { out[k] = v; }, value);
    }
    return out;
}

}  // namespace qa::roomd
