#pragma once
// What the message targets check the server's and the client's output against, kept in a
// file of its own that is built without the fuzzer's coverage hooks. It parses every message
// a second time; instrumented, that parse cost as much as the code under test and its
// branches made the fuzzer keep inputs that differ only in what the check saw.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qa::fuzz {

// One JSON object, as every message of the protocol is.
bool isJsonObject(std::string_view text);

// The "token" a message hands out, when it is a JSON object holding one as a string.
std::optional<std::string> tokenIn(std::string_view message);

// The plain id of a request (an integer 0..2^31-1) when `text` is a JSON object holding one,
// whatever else is wrong with it: the id its reply must carry.
std::optional<std::int64_t> readableId(std::string_view text);

// Whether `reply` (a JSON object) has "id" equal to `id`.
bool carriesId(std::string_view reply, std::int64_t id);

}  // namespace qa::fuzz
