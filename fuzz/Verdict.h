#pragma once
// What the message targets check the server's and the client's output against, kept in a
// file of its own that is built without the fuzzer's coverage hooks. It reads every message
// a second time; instrumented, that cost as much as the code under test and its branches
// made the fuzzer keep inputs that differ only in what the check saw. It reads in one pass
// and builds no tree, since under AddressSanitizer every allocation is dear.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qa::fuzz {

// What the checks need of one message: whether it is one JSON object, and its top-level
// "id" and "token" (the last of each, as a parser that builds the object keeps it).
struct Outline {
    bool object = false;
    std::optional<std::int64_t> id;    // when that id is an integer
    std::optional<std::string> token;  // when that token is a string
};

Outline outline(std::string_view text);

// The plain id of a request (an integer 0..2^31-1) when `text` is a JSON object holding one,
// whatever else is wrong with it: the id its reply must carry.
std::optional<std::int64_t> readableId(std::string_view text);

}  // namespace qa::fuzz
