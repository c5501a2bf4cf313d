/*
 * Checks an ordered map of typed values: the order of its keys, merging, reads that fall back to a
 * default, and its JSON form. The cases build small maps in place and need no server. The JSON
 * cases parse real text, so they also cover which number spellings the parser and the conversion
 * together accept as an integer.
 */
#include "platform/roomclient/PropertyMap.h"

#include <gtest/gtest.h>

namespace qa::test {
namespace {

TEST(PropertyMap, KeepsFirstWrittenOrderAndReplacesInPlace) {
    PropertyMap map{{"Name", "abc"}, {"Size", 6}, {"Open", true}};
    // Size is written again and stays second in the key list, while the new key TimeLimit goes to
    // the end.
    map.set("Size", 3);
    map.set("TimeLimit", false);
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Size", "Open", "TimeLimit"}));
    EXPECT_EQ(map.getInt("Size"), 3);

    // Open is already there and Answer is new, so four keys become the five checked below.
    map.merge({{"Open", false}, {"Answer", "yes"}});
    EXPECT_FALSE(map.getBool("Open"));
    EXPECT_EQ(map.getString("Answer"), "yes");
    EXPECT_EQ(map.size(), 5u);
}

TEST(PropertyMap, ReadsOfAbsentOrOtherKindsGiveDefaults) {
    // A literal text must stay text: a const char* would otherwise happily become a bool.
    const PropertyMap map{{"skillId", "123"}, {"ready", true}, {"sex", 2}};
    ASSERT_TRUE(std::holds_alternative<std::string>(*map.find("skillId")));
    EXPECT_EQ(map.getInt("skillId"), 0);
    EXPECT_EQ(map.getString("skillId"), "123");
    // Values are not converted between kinds: true reads neither as a text nor as 1, and the
    // integer 2 does not read as true.
    EXPECT_EQ(map.getString("ready"), "");
    EXPECT_EQ(map.getInt("ready"), 0);
    EXPECT_FALSE(map.getBool("sex"));
    EXPECT_FALSE(map.getBool("missing"));
    EXPECT_EQ(map.getInt("missing"), 0);
    EXPECT_EQ(map.getString("missing"), "");
}

TEST(PropertyMap, JsonRoundTripKeepsKindsAndOrder) {
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int, so negating it would give a wider type. The keys are out of alphabetical order, so a
    // JSON object that sorts them would fail here.
    const PropertyMap map{{"z", std::int32_t{-2147483647 - 1}}, {"a", "文本"}, {"m", false}, {"b", 2147483647}};
    const auto json = toJson(map);
    EXPECT_EQ(json.dump(), R"({"z":-2147483648,"a":"文本","m":false,"b":2147483647})");
    EXPECT_EQ(propertyMapFromJson(OrderedJson::parse(json.dump())), map);
}

TEST(PropertyMap, JsonRefusesOtherKindsNamingTheKey) {
    const struct {
        int line;
        const char* json;
        const char* why;
    } cases[] = {
        {__LINE__, R"({"k": null})", "null is no kind"},
        {__LINE__, R"({"k": 1.0})", "a fraction, even a whole one"},
        {__LINE__, R"({"k": 1e3})", "an exponent"},
        {__LINE__, R"({"k": 2147483648})", "one past the 32-bit range"},
        {__LINE__, R"({"k": -2147483649})", "one below the 32-bit range"},
        {__LINE__, R"({"k": [1]})", "an array"},
        {__LINE__, R"({"k": {"x": 1}})", "an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line << ": " << c.why);
        try {
            propertyMapFromJson(OrderedJson::parse(c.json));
            ADD_FAILURE() << "accepted";
        } catch (const PropertyMapError& e) {
            // The key is searched for with its quotes, since a bare k could match a letter of some
            // other word.
            EXPECT_NE(std::string(e.what()).find("\"k\""), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(propertyMapFromJson(OrderedJson::parse("[]")), PropertyMapError);
    EXPECT_THROW(propertyMapFromJson(OrderedJson::parse("\"text\"")), PropertyMapError);
}

}  // namespace
}  // namespace qa::test
