/*
 * Drives a FieldEditor with short key scripts and compares the field's text, caret and selection
 * with a marked string. For each case the editor is pointed at a new field, run turns each step
 * into one editor call, and marked renders the outcome. A string beside the editor plays the
 * clipboard and carries text from a copy or cut to a later paste. Offsets are in bytes, while
 * moves, erasing and the limit work in whole characters. The second test changes the text without
 * telling the editor.
 */
#include "frontend/model/FieldEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qa::frontend::test {
namespace {

// The field's text with its selection marked: "|" at the caret, "^" at the anchor when
// something is selected.
std::string marked(const InputField& field, Selection s) {
    auto text = field.text;
    // The anchor goes in first, while its offset still refers to the unmarked text.
    if (!s.empty()) text.insert(s.anchor, "^");
    // The anchor mark pushes what follows it along by one byte, so a caret behind it needs one
    // more. With anchor 1 and caret 3 in "abcd", the text is "a^bcd" and the caret goes in at 4,
    // giving "a^bc|d".
    text.insert(s.caret + (!s.empty() && s.anchor < s.caret ? 1 : 0), "|");
    return text;
}

// One key or action: "left", "shift+right", "home", "end", "all", "back", "del", "cut",
// "place N", or "type TEXT".
void run(FieldEditor& editor, const std::string& step, std::string& clipboard) {
    auto is = [&](const char* prefix) { return step.rfind(prefix, 0) == 0; };
    bool shift = is("shift+");
    auto key = shift ? step.substr(6) : step;
    if (key == "left") return editor.move(CaretMove::Left, shift);
    if (key == "right") return editor.move(CaretMove::Right, shift);
    if (key == "home") return editor.move(CaretMove::Home, shift);
    if (key == "end") return editor.move(CaretMove::End, shift);
    if (key == "all") return editor.selectAll();
    if (key == "back") return editor.erase(false);
    if (key == "del") return editor.erase(true);
    if (key == "copy") return void(clipboard = editor.selected());
    if (key == "cut") return void(clipboard = editor.cut());
    if (key == "paste") return editor.insert(clipboard);
    // The number is a byte offset, not a count of characters: "place 4" in 你好 points into the
    // second character, which starts at 3.
    if (key.rfind("place ", 0) == 0) return editor.place(std::stoul(key.substr(6)), shift);
    if (key.rfind("type ", 0) == 0) return editor.insert(key.substr(5));
    // FAIL returns from the function it stands in, which must therefore return void. It ends this
    // step, not the case: the test's loop goes on with the next step.
    FAIL() << "unknown step " << step;
}

struct EditCase {
    // Taken from __LINE__ in the row itself, so that a failure points to the row and not to the
    // shared loop.
    int line;
    const char* reason;
    const char* text;
    // Counted in characters, with 0 for no limit: "ab你好" fits a limit of 4 although it is eight
    // bytes long.
    int limit;
    bool multiline;
    std::vector<std::string> steps;
    const char* expected;  // marked as by `marked`
};

TEST(FieldEditor, KeySequencesEditAroundTheCaret) {
    // A selection makes room under a limit: with "abcd" and a limit of 4, selecting two characters
    // leaves two places, so typing 你好吗 puts in 你好 and drops 吗.
    const EditCase cases[] = {
        {__LINE__, "the caret starts at the end", "你好", 0, false, {}, "你好|"},
        {__LINE__, "typing goes in at the caret", "你好", 0, false, {"left", "type 们"}, "你们|好"},
        {__LINE__, "left and right move by whole characters", "a你b", 0, false, {"left", "left", "right"}, "a你|b"},
        {__LINE__,
         "left stops at the start, right at the end",
         "ab",
         0,
         false,
         {"left", "left", "left", "right", "right", "right"},
         "ab|"},
        {__LINE__, "home and end", "abc", 0, false, {"home", "type x", "end", "type y"}, "xabcy|"},
        {__LINE__,
         "shift selects, typing replaces the selection",
         "abcd",
         0,
         false,
         {"left", "shift+left", "shift+left", "type 你"},
         "a你|d"},
        {__LINE__, "shift+home selects back to the start", "abc", 0, false, {"left", "shift+home"}, "|ab^c"},
        {__LINE__,
         "a bare arrow collapses the selection to its side",
         "abcd",
         0,
         false,
         {"left", "shift+left", "shift+left", "right"},
         "abc|d"},
        {__LINE__, "...and left to its start", "abcd", 0, false, {"shift+left", "shift+left", "left"}, "ab|cd"},
        {__LINE__, "select all, then type over everything", "小明", 0, false, {"all", "type 大"}, "大|"},
        {__LINE__, "backspace and delete take one character each", "a你b", 0, false, {"left", "back", "del"}, "a|"},
        {__LINE__, "backspace takes the selection only", "abcd", 0, false, {"shift+left", "shift+left", "back"}, "ab|"},
        {__LINE__,
         "delete at the end and backspace at the start do nothing",
         "ab",
         0,
         false,
         {"del", "home", "back"},
         "|ab"},
        {__LINE__,
         "cut and paste move text",
         "ab你好",
         0,
         false,
         {"shift+left", "shift+left", "cut", "home", "paste"},
         "你好|ab"},
        {__LINE__,
         "copy keeps the text, paste puts it over a selection",
         "ab",
         0,
         false,
         {"all", "copy", "end", "paste"},
         "abab|"},
        {__LINE__, "cut with nothing selected takes nothing", "ab", 0, false, {"cut", "paste"}, "ab|"},
        {__LINE__, "the limit cuts what is typed, not what is there", "abc", 4, false, {"home", "type xyz"}, "x|abc"},
        {__LINE__,
         "a selection frees its characters for the limit",
         "abcd",
         4,
         false,
         {"shift+left", "shift+left", "type 你好吗"},
         "ab你好|"},
        {__LINE__, "a one-line field takes a pasted line break as a space", "", 0, false, {"type a\r\nb\rc"}, "a b c|"},
        {__LINE__, "a multi-line field keeps it", "", 0, true, {"type a\r\nb\rc"}, "a\nb\nc|"},
        {__LINE__,
         "home and end stay on the caret's line",
         "one\ntwo\nsix",
         0,
         true,
         {"left", "left", "left", "left", "home", "type >", "end", "type <"},
         "one\n>two<|\nsix"},
        {__LINE__, "a family emoji is one character", "a👨‍👩‍👧b", 0, false, {"left", "back"}, "a|b"},
        {__LINE__,
         "a skin tone stays with its hand",
         "👍🏽x",
         0,
         false,
         {"home", "right", "type y"},
         "👍🏽y|x"},
        {__LINE__, "a flag's two letters stay together", "🇨🇳🇯🇵", 0, false, {"left", "shift+left", "cut"}, "|🇯🇵"},
        {__LINE__, "a keycap with its selector", "1️⃣2", 0, false, {"home", "del"}, "|2"},
        {__LINE__,
         "a combining accent stays on its letter",
         "e\u0301a",
         0,
         false,
         {"left", "left", "type x"},
         "x|e\u0301a"},
        {__LINE__, "a tap inside a character lands at its start", "你好", 0, false, {"place 4"}, "你|好"},
        {__LINE__, "shift+tap extends from the anchor", "abcd", 0, false, {"place 1", "shift+place 3"}, "a^bc|d"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.reason);
        InputField field{c.text, "", c.limit, c.multiline};
        FieldEditor editor;
        // The editor works on the field through this pointer, so the field is declared first and
        // outlives it.
        editor.edit(&field);
        std::string clipboard;
        for (auto& step : c.steps) run(editor, step, clipboard);
        EXPECT_EQ(marked(field, editor.selection()), c.expected);
    }
}

TEST(FieldEditor, TextChangedByCodeMovesTheCaretToItsEnd) {
    InputField field{"abcdef", "", 0, false};
    FieldEditor editor;
    editor.edit(&field);
    editor.move(CaretMove::Home, false);
    // Now "a" is selected, so the change below has to reset both ends of a selection.
    editor.move(CaretMove::Right, true);
    field.text = "你";  // a controller fills in a stored answer
    // The editor's next answer already fits the new text: 你 is three bytes, so anchor and caret
    // both sit at 3 and nothing is selected.
    EXPECT_EQ(editor.selection(), (Selection{3, 3}));
    EXPECT_EQ(editor.selected(), "");
    editor.insert("好");
    EXPECT_EQ(field.text, "你好");
}

}  // namespace
}  // namespace qa::frontend::test
