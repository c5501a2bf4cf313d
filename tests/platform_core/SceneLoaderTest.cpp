/*
 * Checks how JSON text becomes a scene: which texts are refused and with what message, and what
 * the accepted ones build. A fixture offers one plain operation, one that takes an integer, one
 * behaviour and one picture, so whatever else a text names is unknown to the loader. Successful
 * loads are examined through the built objects, by calling their bindings and by reading their
 * rectangles in both orientations. Templates get the closest look, since one definition yields
 * several objects with computed places and arguments.
 */
#include "Recorder.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "tests/platform_core/SceneParts.h"

#include <gtest/gtest.h>

#include <array>

namespace qa::test {
namespace {

// The operations capture this and write into taps and lastArg, so a fixture has to stay where it
// was built; a copy's operations would still write into the original.
struct Fixture : SceneParts {
    int taps = 0;
    int lastArg = 0;
    Fixture() {
        registry.behaviour<Recorder>("Recorder");
        registry.operation("Game.Go", [this] { ++taps; });
        registry.operationWithInt("Game.Pick", [this](int a) { lastArg = a; });
        pictures.add(std::make_shared<Picture>(Picture{"avatar/01", "", 1, 1, {}}));
    }
    void load(const std::string& text) { loadText("screen.json", text); }
};

// One refused text. The message is searched for as a substring, so a case may leave out the file
// name or the path when they are not its point.
struct BadScene {
    int line;
    const char* reason;
    std::string text;
    const char* message;  // part of the error
};

// Wraps an innermost B in the given number of objects called A. A depth of 2 gives A holding A
// holding B, three objects in all.
std::string nestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"name": "A", "children": [)";
    text += R"({"name": "B"})";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
}

TEST(SceneLoader, RefusesBadFilesNamingFileAndPath) {
    // Some numbers are picked for what a careless conversion would make of them. 4294967297 is 2
    // to the power 32 plus 1 and would become 1 if cut to 32 bits, 1.5 would become 1, and 1e999
    // is beyond the range of a double. The bad copy is reported under A/B, the name of the first
    // copy, because the template itself has no name.
    const BadScene cases[] = {
        {__LINE__, "not JSON", R"({"name": )", "screen.json: not valid JSON"},
        {__LINE__, "no name", R"({"children": []})", "every object needs a \"name\""},
        {__LINE__, "unknown field", R"({"name": "A", "colour": "#fff"})", "screen.json: A: unknown field \"colour\""},
        {__LINE__, "wrong type", R"({"name": "A", "active": "yes"})", "A: field \"active\" has the wrong type"},
        {__LINE__, "unknown op", R"({"name": "A", "children": [{"name": "B", "button": {"op": "Game.Nope"}}]})",
         "A/B button: unknown operation \"Game.Nope\""},
        {__LINE__, "arg for a plain op", R"({"name": "A", "button": {"op": "Game.Go", "arg": 3}})",
         "operation \"Game.Go\" takes no argument"},
        {__LINE__, "missing arg", R"({"name": "A", "button": {"op": "Game.Pick"}})", "needs an integer argument"},
        {__LINE__, "unknown behaviour", R"({"name": "A", "behaviours": ["Nope"]})", "unknown behaviour \"Nope\""},
        {__LINE__, "unknown picture", R"({"name": "A", "image": {"picture": "avatar/99"}})",
         "unknown picture \"avatar/99\""},
        {__LINE__, "bad colour", R"({"name": "A", "image": {"color": "red"}})", "is not a colour"},
        {__LINE__, "twin siblings", R"({"name": "A", "children": [{"name": "B"}, {"name": "B"}]})",
         "A/B: two siblings"},
        {__LINE__, "short rect", R"({"name": "A", "rect": [0, 0, 10]})", "\"rect\" must be"},
        {__LINE__, "number beyond a double", R"({"name": "A", "rect": [1e999, 0, 10, 10]})",
         "screen.json: not valid JSON"},
        {__LINE__, "fraction for an integer", R"({"name": "A", "dropdown": {"value": 1.5}})",
         "A dropdown: field \"value\" has the wrong type"},
        {__LINE__, "integer beyond 32 bits", R"({"name": "A", "button": {"op": "Game.Pick", "arg": 4294967297}})",
         "A button: field \"arg\" has the wrong type"},
        {__LINE__, "huge float for an integer", R"({"name": "A", "input": {"limit": 1e30}})",
         "A input: field \"limit\" has the wrong type"},
        {__LINE__, "boolean for a number", R"({"name": "A", "label": {"size": true}})",
         "A label: field \"size\" has the wrong type"},
        {__LINE__, "number in a list of texts", R"({"name": "A", "behaviours": [1]})",
         "A: field \"behaviours\" has the wrong type"},
        {__LINE__, "nested far too deep", nestedObjects(1000), "objects nest deeper than 32 levels"},
        {__LINE__, "index outside a template", R"({"name": "A", "button": {"op": "Game.Pick", "arg": "index"}})",
         "A button: \"arg\": \"index\" outside a template"},
        {__LINE__, "a word for an argument", R"({"name": "A", "button": {"op": "Game.Pick", "arg": "first"}})",
         "field \"arg\" must be an integer or \"index\""},
        {__LINE__, "template with a name", R"({"name": "A", "children": [{"name": "B", "repeat": {"names": ["C"]}}]})",
         "A repeat: a template takes its names from \"repeat\""},
        {__LINE__, "template without names", R"({"name": "A", "children": [{"repeat": {"names": []}}]})",
         "\"names\" must list at least one name"},
        {__LINE__, "copies sharing a name", R"({"name": "A", "children": [{"repeat": {"names": ["B", "B"]}}]})",
         "A/B: two siblings"},
        {__LINE__, "no columns", R"({"name": "A", "children": [{"repeat": {"names": ["B"], "columns": 0}}]})",
         "\"columns\" must be at least 1"},
        {__LINE__, "upright text size without a label", R"({"name": "A", "upright": {"size": 30}})",
         "A upright: \"size\" without a label"},
        {__LINE__, "a grid outside a template", R"({"name": "A", "upright": {"columns": 2}})",
         "A upright: unknown field \"columns\""},
        {__LINE__, "bad copy",
         R"({"name": "A", "children": [{"repeat": {"names": ["B", "C"]}, "label": {"lines": -1}}]})",
         "A/B label: field \"lines\" must not be negative"},
    };
    for (auto& c : cases) {
        // The trace prints the row's source line, so a failure inside the loop points to its case
        // and not just to the shared check below.
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.reason);
        // A new fixture per case keeps objects of one text from affecting the next.
        Fixture f;
        try {
            f.load(c.text);
            // Reached only when the load did not throw. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "loaded";
        } catch (const SceneError& e) {
            // Only SceneError is caught here; an exception of another type would leave the loop
            // and fail the whole test.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SceneLoader, BuildsComponentsAndBindings) {
    Fixture f;
    f.load(R"({"name": "Start", "rect": [0, 0, 1280, 720], "children": [
        {"name": "Go", "rect": [10, 20, 200, 80], "button": {"op": "Game.Go"}, "label": {"text": "开始", "align": "left"}},
        {"name": "Right", "button": {"op": "Game.Pick", "arg": 1}},
        {"name": "Face", "image": {"picture": "avatar/01", "color": "#ff000080"}}
    ]})");
    auto& go = f.scene.require("Start/Go");
    EXPECT_EQ(go.requireLabel().text, "开始");
    EXPECT_EQ(go.requireLabel().align, Align::Left);
    EXPECT_FLOAT_EQ(go.rect.w, 200);
    // The binding is called directly instead of through a tap, so this checks just the operation
    // and argument the loader attached.
    go.requireButton().binding();
    EXPECT_EQ(f.taps, 1);
    f.scene.require("Start/Right").requireButton().binding();
    EXPECT_EQ(f.lastArg, 1);
    auto& face = f.scene.require("Start/Face").requireImage();
    EXPECT_EQ(face.picture->id, "avatar/01");
    // Two hex digits per channel with alpha last: 80 in hex is 128.
    EXPECT_EQ(face.color, (Color{255, 0, 0, 128}));
}

// One definition, copies at their places in the grid, each binding given the copy's position.
TEST(SceneLoader, BuildsATemplateOncePerName) {
    Fixture f;
    // The raw string needs its own delimiter, because a name such as Card (1) puts a closing
    // parenthesis right before a quote, which would end a plain raw string.
    f.load(R"json({"name": "Room", "children": [
        {"repeat": {"names": ["Card", "Card (1)", "Card (2)"], "columns": 2, "step": [100, 50]},
         "rect": [10, 20, 90, 40], "button": {"op": "Game.Pick", "arg": "index"},
         "children": [{"name": "Name", "rect": [1, 2, 3, 4], "label": {"text": "名字"}}]}
    ]})json");
    // With two columns, copy i stands in column i % 2 and row i / 2. Copy 1 moves one step right,
    // x = 10 + 100 = 110. Copy 2 starts the second row, x = 10 and y = 20 + 50 = 70.
    const std::pair<const char*, Rect> copies[] = {
        {"Card", {10, 20, 90, 40}}, {"Card (1)", {110, 20, 90, 40}}, {"Card (2)", {10, 70, 90, 40}}};
    int index = 0;
    for (auto& [name, rect] : copies) {
        SCOPED_TRACE(name);
        auto& card = f.scene.require(std::string("Room/") + name);
        EXPECT_EQ((std::array{card.rect.x, card.rect.y, card.rect.w, card.rect.h}),
                  (std::array{rect.x, rect.y, rect.w, rect.h}));
        EXPECT_EQ(card.require("Name").requireLabel().text, "名字");
        EXPECT_FLOAT_EQ(card.require("Name").rect.x, 1) << "children keep their own place";
        card.requireButton().binding();
        // The word index in the template turns into 0, 1 and 2, in the order of the names.
        EXPECT_EQ(f.lastArg, index++);
    }
    EXPECT_EQ(f.scene.require("Room").children().size(), 3u);
}

// Each copy of a template has its place in both layouts: upright here two to a row.
TEST(SceneLoader, ATemplateHasAGridInEachLayout) {
    Fixture f;
    f.load(R"json({"name": "Room", "children": [
        {"repeat": {"names": ["A", "B", "C"], "step": [200, 0]}, "rect": [10, 20, 180, 300],
         "upright": {"rect": [20, 400, 330, 200], "columns": 2, "step": [350, 220]}}]})json");
    f.scene.setOrientation(Orientation::Upright);
    // B is copy 1: x = 20 + 350 = 370 in the first row. C is copy 2 and wraps to the second row: x
    // = 20, y = 400 + 220 = 620.
    EXPECT_EQ(f.scene.require("Room/B").rect, (Rect{370, 400, 330, 200}));
    EXPECT_EQ(f.scene.require("Room/C").rect, (Rect{20, 620, 330, 200}));
    f.scene.setOrientation(Orientation::Sideways);
    // The sideways grid gives no column count, so the copies stay in one row: x = 10 + 2 * 200 =
    // 410.
    EXPECT_EQ(f.scene.require("Room/C").rect, (Rect{410, 20, 180, 300}));
    // A copy spawned by code takes its template's places with it.
    auto& spawned = f.scene.spawn(f.scene.require("Room/C"), f.scene.require("Room"));
    // The copy was made while the scene was sideways, so turning it shows that the upright place
    // was copied as well. It lands exactly on C and does not take a fourth place in the grid.
    f.scene.setOrientation(Orientation::Upright);
    EXPECT_EQ(spawned.rect, (Rect{20, 620, 330, 200}));
}

TEST(SceneLoader, AMissingPathNamesTheFileAndThePath) {
    Fixture f;
    f.load(R"({"name": "Room", "children": [{"name": "Cards"}]})");
    try {
        f.scene.require("Room/Cards/PeopleCard (3)");
        // Reached only if require returned instead of throwing.
        FAIL();
    } catch (const SceneError& e) {
        // The whole message is compared. The file name is the one given when the scene was loaded,
        // so the scene still knows it at a later lookup.
        EXPECT_STREQ(e.what(), "screen.json: missing object \"Room/Cards/PeopleCard (3)\"");
    }
}

}  // namespace
}  // namespace qa::test
