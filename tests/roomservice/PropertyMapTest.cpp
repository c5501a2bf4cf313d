// The event push is written straight from the property map; it must read exactly as the
// JSON library would write it, escapes included, and the map knows that text's length (a
// room's snapshot is held to a size by it).

#include <gtest/gtest.h>

#include "roomservice/PropertyMap.h"

namespace qa::roomd {
namespace {

TEST(PropertyMapText, ReadsAsTheJsonLibraryWritesIt) {
    struct Case {
        int line;
        const char* reason;
        std::vector<PropertyMap::Entry> entries;
    };
    const Case cases[] = {
        {__LINE__, "empty", {}},
        {__LINE__,
         "each kind",
         {{"on", true}, {"off", false}, {"n", -2147483647 - 1}, {"max", 2147483647}, {"t", std::string("x")}}},
        {__LINE__,
         "escapes in keys and texts",
         {{"q\"uote", std::string("a\"b\\c")}, {"ctl", std::string("\b\f\n\r\t\x01\x1f")}, {"k\n", 0}}},
        {__LINE__, "UTF-8 and DEL as they are", {{"name", std::string("G\xc3\xbcnter \xe2\x82\xac\x7f")}}},
        {__LINE__, "empty text", {{"e", std::string()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.reason);
        PropertyMap map;
        for (const auto& [key, value] : c.entries) {
            map.set(key, value);
        }
        std::string text;
        map.appendJson(text);
        EXPECT_EQ(text, map.toJson().dump());
        EXPECT_EQ(map.jsonBytes(), text.size());
        // A merge that replaces a key with a longer value, adds one, and shortens a text.
        PropertyMap changes;
        changes.set("on", std::string("now a \"text\""));
        changes.set("added", 12345);
        changes.set("t", std::string());
        std::size_t predicted = map.jsonBytesAfterMerge(changes);
        map.merge(changes);
        EXPECT_EQ(predicted, map.toJson().dump().size());
        EXPECT_EQ(map.jsonBytes(), predicted);
    }
}

}  // namespace
}  // namespace qa::roomd
