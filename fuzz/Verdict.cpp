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

CheckJson parsed(std::string_view text) {
    return CheckJson::parse(text, nullptr, false);
}

}  // namespace

bool isJsonObject(std::string_view text) {
    return !text.empty() && text.front() == '{' && CheckJson::accept(text);
}

std::optional<std::string> tokenIn(std::string_view message) {
    if (message.find(R"("token":)") == std::string_view::npos) return std::nullopt;
    auto body = parsed(message);
    auto token = body.is_object() ? body.find("token") : body.end();
    if (token == body.end() || !token->is_string()) return std::nullopt;
    return token->get<std::string>();
}

std::optional<std::int64_t> readableId(std::string_view text) {
    auto body = parsed(text);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    auto id = body.find("id");
    if (id == body.end() || !id->is_number_integer()) return std::nullopt;
    auto value = id->get<std::int64_t>();
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return value;
}

bool carriesId(std::string_view reply, std::int64_t id) {
    auto body = parsed(reply);
    return body.is_object() && body.contains("id") && body["id"] == id;
}

}  // namespace qa::fuzz
