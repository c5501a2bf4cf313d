#pragma once
// Reads the JSON text of one frame on a network thread, in time linear in its length,
// whatever its shape. No request nests deeper, holds more keys in one object, more entries
// in one list or more keys and entries in all than the bounds below, so the parse stops at
// the first value past one of them instead of building the rest: a frame of thousands of
// empty objects or keys costs no more than a plain text of the same size.
//
// When the text is no request (not JSON, past a bound), its id may still be readable: the
// refusal echoes it, so the client can tell which request was refused.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "roomservice/PropertyMap.h"

namespace qa::roomd {

struct ParseBounds {
    std::size_t depth = 0;    // nested objects and lists, the message itself being 1
    std::size_t keys = 0;     // in one object
    std::size_t entries = 0;  // in one list
    std::size_t total = 0;    // keys and list entries in the whole message
};

struct ParsedFrame {
    enum class Fault { None, NotJson, TooDeep, TooMany };
    Json body;  // the whole message when fault is None
    Fault fault = Fault::None;
    std::string detail;  // what was wrong, for the refusal
};

ParsedFrame parseFrameText(std::string_view text, const ParseBounds& bounds);

// The "id" of a top-level object read straight from the text, for a text that did not
// parse: a non-negative integer within 32 bits, or nothing when it is not there or not one.
// A key given twice: the last one counts, as in a parsed object.
std::optional<std::int32_t> scanRequestId(std::string_view text);

}  // namespace qa::roomd
