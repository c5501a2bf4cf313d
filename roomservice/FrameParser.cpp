/*
 * Turns a message's text into a JSON tree under limits, and separately picks out its request id.
 * parseFrameText() has the library's event parser drive BoundedBuilder, which checks values, keys
 * and nesting against ParseBounds before passing them to the tree builder; the first false ends
 * the parse. scanRequestId() builds no tree and shares no state with that path, so it can find an
 * id even in text that parseFrameText() refuses.
 */
#include "roomservice/FrameParser.h"

#include <charconv>
#include <limits>
#include <vector>

#include <fmt/format.h>

namespace qa::roomd {
namespace {

using Fault = ParsedFrame::Fault;

// Builds the tree with the library's plain builder, which does constant work per value, and
// counts as it goes; returning false stops the parse at once.
class BoundedBuilder {
public:
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The false turns off exceptions in the tree builder. The bounds are held by reference and
    // must outlive this object.
    BoundedBuilder(Json& root, const ParseBounds& bounds) : dom_(root, false), bounds_(bounds) {}

    bool null() { return value() && dom_.null(); }
    bool boolean(bool v) { return value() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return value() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const string_t& s) { return value() && dom_.number_float(v, s); }
    bool string(string_t& v) { return value() && dom_.string(v); }
    bool binary(binary_t& v) { return value() && dom_.binary(v); }

    // value() runs before open(), so a container counts as an entry of the list around it, not of
    // itself. For [1,[2,3]] the total is 4, two entries from each list, and the depth reaches 2.
    bool start_object(std::size_t n) { return value() && open(true) && dom_.start_object(n); }
    bool key(string_t& k) {
        // Each occurrence counts, so a repeated key uses up the limit as well.
        if (++open_.back().count > bounds_.keys) {
            return stop(Fault::TooMany, fmt::format("an object has more than {} keys", bounds_.keys));
        }
        return counted() && dom_.key(k);
    }
    bool end_object() {
        open_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return value() && open(false) && dom_.start_array(n); }
    bool end_array() {
        open_.pop_back();
        return dom_.end_array();
    }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception&) {
        return stop(Fault::NotJson, fmt::format("not valid JSON (at byte {})", position));
    }

    Fault fault() const { return fault_; }
    std::string& detail() { return detail_; }

private:
    struct Open {
        bool isObject;
        std::size_t count;
    };

    // A value: one more entry when it stands in a list.
    bool value() {
        // The outermost value stands in no container, and a value in an object was already counted
        // with its key.
        if (open_.empty() || open_.back().isObject) {
            return true;
        }
        if (++open_.back().count > bounds_.entries) {
            return stop(Fault::TooMany, fmt::format("a list has more than {} entries", bounds_.entries));
        }
        return counted();
    }

    bool counted() {
        if (++total_ > bounds_.total) {
            return stop(Fault::TooMany,
                        fmt::format("the message holds more than {} keys and list entries", bounds_.total));
        }
        return true;
    }

    bool open(bool isObject) {
        // With a depth limit of 2, a list inside an object passes (1 + 1), and a further level
        // inside that is refused (2 + 1).
        if (open_.size() + 1 > bounds_.depth) {
            return stop(Fault::TooDeep, fmt::format("the message nests deeper than {} levels", bounds_.depth));
        }
        open_.push_back(Open{isObject, 0});
        return true;
    }

    bool stop(Fault fault, std::string detail) {
        fault_ = fault;
        detail_ = std::move(detail);
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    const ParseBounds& bounds_;
    std::vector<Open> open_;
    std::size_t total_ = 0;
    Fault fault_ = Fault::None;
    std::string detail_;
};

// These four are all the whitespace JSON allows; std::isspace would also accept characters such as
// form feed.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    return i;
}

// The id value that starts at `i`: digits alone (JSON allows no leading zero), ending where
// the value ends. "-0" is the integer 0 to a JSON reader, so it is read as one.
std::optional<std::int32_t> idValueAt(std::string_view text, std::size_t i) {
    if (text.substr(i, 2) == "-0") {
        ++i;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    std::string_view digits = text.substr(i, end - i);
    // The character after the digits must end the value, so "12.5" and "1e3" give no id. "-5"
    // gives none either, since its minus is not skipped and no digits are found.
    bool ends = end == text.size() || isSpace(text[end]) || text[end] == ',' || text[end] == '}';
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || !ends) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Catches values too large for the type: 2147483647 is read, 2147483648 is not.
    if (ec != std::errc() || stop != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<unsigned> hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// A key spelt between its quotes is "id" to a JSON reader also when its letters are escaped
// ("\u0069d"). Other escapes stand for characters that are neither letter.
bool isIdKey(std::string_view word) {
    std::string key;
    // Stops once key has three characters, as it can no longer equal "id"; a very long key costs
    // no more than a short one.
    for (std::size_t i = 0; i < word.size() && key.size() <= 2; ++i) {
        if (word[i] != '\\') {
            key += word[i];
            continue;
        }
        if (word.substr(i + 1, 1) != "u" || word.size() < i + 6) {
            return false;
        }
        unsigned code = 0;
        for (char c : word.substr(i + 2, 4)) {
            auto digit = hexDigit(c);
            if (!digit) return false;
            code = code * 16 + *digit;
        }
        if (code >= 0x80) return false;
        key += static_cast<char>(code);
        i += 5;
    }
    return key == "id";
}

}  // namespace

ParsedFrame parseFrameText(std::string_view text, const ParseBounds& bounds) {
    ParsedFrame out;
    BoundedBuilder builder(out.body, bounds);
    if (!Json::sax_parse(text, &builder)) {
        out.fault = builder.fault() == Fault::None ? Fault::NotJson : builder.fault();
        out.detail = std::move(builder.detail());
        // The builder fills body in place, so a failed parse leaves a partial tree there, which is
        // replaced by null.
        out.body = Json();
    }
    return out;
}

// One pass over the text that follows strings and nesting only: at the top level of the
// object, a key "id" followed by a plain integer.
std::optional<std::int32_t> scanRequestId(std::string_view text) {
    std::size_t i = skipSpace(text, 0);
    if (i == text.size() || text[i] != '{') {
        return std::nullopt;
    }
    std::optional<std::int32_t> id;
    std::size_t depth = 1;
    // True where a key may start: after the opening brace and after each comma at the top level.
    // It is cleared at a key's colon, so a string in value position is not taken for a key.
    bool keyNext = true;
    for (++i; i < text.size() && depth > 0;) {
        char c = text[i];
        if (c != '"') {
            depth += (c == '{' || c == '[') ? 1 : 0;
            depth -= (c == '}' || c == ']') ? 1 : 0;
            keyNext = keyNext || (c == ',' && depth == 1);
            ++i;
            continue;
        }
        std::size_t start = ++i;
        while (i < text.size() && text[i] != '"') {
            // Stepping over the escaped character keeps \" from ending the string. The step can
            // pass the end of the text, hence the >= below; an id found before an unfinished
            // string is still returned.
            i += text[i] == '\\' ? 2 : 1;
        }
        if (i >= text.size()) {
            break;
        }
        std::string_view word = text.substr(start, i - start);
        i = skipSpace(text, i + 1);
        if (depth == 1 && keyNext && i < text.size() && text[i] == ':') {
            keyNext = false;
            if (isIdKey(word)) {
                // A later "id" overwrites an earlier one, even with nothing: {"id":1,"id":2} gives
                // 2, and {"id":1,"id":"x"} gives no id.
                id = idValueAt(text, skipSpace(text, i + 1));
            }
        }
    }
    return id;
}

}  // namespace qa::roomd
