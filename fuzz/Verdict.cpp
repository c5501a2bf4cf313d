#include "fuzz/Verdict.h"

#include <limits>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

namespace qa::fuzz {

namespace {

// A JSON type of its own (long long is not the std::int64_t of the default one), so that no
// parser function is shared with the code under test: the linker keeps one copy of each
// template function, and a shared one would be either this file's, leaving the code under
// test blind, or the instrumented one, leaving this file slow.
using CheckJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, long long, unsigned long long, double>;

class OutlineReader final : public nlohmann::json_sax<CheckJson> {
public:
    explicit OutlineReader(Outline& out) : out_(out) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t n) override { return value(static_cast<std::int64_t>(n)); }
    bool number_unsigned(number_unsigned_t n) override {
        if (n > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) return value();
        return value(static_cast<std::int64_t>(n));
    }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& s) override {
        if (depth_ == 1 && key_ == Key::token) {
            key_ = Key::other;
            out_.token = s;
            return true;
        }
        return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
        if (depth_ == 0) out_.object = true;
        value();
        ++depth_;
        return true;
    }
    bool key(string_t& k) override {
        if (depth_ == 1) key_ = k == "id" ? Key::id : k == "token" ? Key::token : Key::other;
        return true;
    }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override {
        value();
        ++depth_;
        return true;
    }
    bool end_array() override { return --depth_, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Key { other, id, token };

    // Any value (or the start of one) read at the top level of the object settles its key.
    bool value(std::optional<std::int64_t> integer = std::nullopt) {
        if (depth_ == 1 && key_ == Key::id) out_.id = integer;
        if (depth_ == 1 && key_ == Key::token) out_.token.reset();
        key_ = Key::other;
        return true;
    }

    Outline& out_;
    int depth_ = 0;
    Key key_ = Key::other;
};

}  // namespace

Outline outline(std::string_view text) {
    Outline out;
    OutlineReader reader(out);
    if (!CheckJson::sax_parse(text, &reader)) return {};
    return out;
}

std::optional<std::int64_t> readableId(std::string_view text) {
    Outline read = outline(text);
    if (!read.object || !read.id || *read.id < 0 || *read.id > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return read.id;
}

}  // namespace qa::fuzz
