/*
 * Checks the UTF-8 helpers, the input field's character limit and toggles that may share a group.
 * The text tests call the helpers directly. The toggle tests load a small JSON scene whose grouped
 * toggles append their argument to a vector when their binding runs, so a test sees both the new
 * state and which bindings fired.
 */
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Utf8.h"
#include "tests/platform_core/SceneParts.h"

#include <gtest/gtest.h>

namespace qa::test {
namespace {

TEST(Utf8, LimitsCountCharactersNotBytes) {
    // Three characters of three bytes and one of a single byte: 10 bytes, but a length of 4.
    EXPECT_EQ(utf8::length("收集度a"), 4u);
    EXPECT_EQ(utf8::truncate("你好世界", 2), "你好");
    EXPECT_EQ(utf8::truncate("ab", 5), "ab");
    EXPECT_EQ(utf8::dropLast("好a你"), "好a");
    EXPECT_EQ(utf8::dropLast(""), "");
    EXPECT_TRUE(utf8::valid("你好 ok"));
    // The first input stops after two bytes of a three-byte character; the byte 0xFF never occurs
    // in UTF-8.
    EXPECT_FALSE(utf8::valid("\xE4\xBD"));
    EXPECT_FALSE(utf8::valid("\xFF"));
}

TEST(InputField, TypedTextKeepsTheLimit) {
    InputField field{"", "", 3, false};
    field.setTyped("一二三四五");
    EXPECT_EQ(field.text, "一二三");
    // A limit of 0 means no limit, so all five characters stay.
    field.characterLimit = 0;
    field.setTyped("一二三四五");
    EXPECT_EQ(field.text, "一二三四五");
}

struct Toggles : SceneParts {
    std::vector<int> fired;
    Toggles() {
        registry.operationWithInt("P.Sex", [this](int i) { fired.push_back(i); });
        loadText("t.json", R"({"name": "P", "children": [
            {"name": "S0", "toggle": {"group": "sex", "op": "P.Sex", "arg": 0, "onlyWhenOn": true}},
            {"name": "S1", "toggle": {"group": "sex", "on": true, "op": "P.Sex", "arg": 1, "onlyWhenOn": true}},
            {"name": "S2", "toggle": {"group": "sex", "op": "P.Sex", "arg": 2, "onlyWhenOn": true}},
            {"name": "Free", "toggle": {}}
        ]})");
    }
    Toggle& t(const char* name) { return scene.require(std::string("P/") + name).requireToggle(); }
};

TEST(Toggle, AGroupKeepsExactlyOneOn) {
    Toggles s;
    s.t("S2").set(true);
    EXPECT_FALSE(s.t("S1").isOn());
    EXPECT_TRUE(s.t("S2").isOn());
    // S1 went off as well, but its onlyWhenOn binding stays silent for that.
    EXPECT_EQ(s.fired, std::vector<int>{2});
    s.t("S2").set(false);  // cannot switch the group empty
    EXPECT_TRUE(s.t("S2").isOn());
    s.t("S2").set(true);  // already on: nothing fires
    EXPECT_EQ(s.fired, std::vector<int>{2});
}

TEST(Toggle, AFreeToggleFlipsBothWays) {
    Toggles s;
    s.t("Free").set(true);
    EXPECT_TRUE(s.t("Free").isOn());
    s.t("Free").set(false);
    EXPECT_FALSE(s.t("Free").isOn());
}

}  // namespace
}  // namespace qa::test
