#pragma once
// The editing of the focused input field: a caret and a selection in its text, moved by the
// arrow keys, Home and End, a tap or a drag, and edits that replace the selection (typing,
// paste, cut, backspace, delete). Offsets are bytes of the UTF-8 text, always at the start of
// what a reader sees as one character (utf8::nextCluster), so an emoji sequence is never
// split. Every edit holds the field's character limit by cutting what is inserted, never what
// was there. The field is not owned; code may change its text at any time, and the caret then
// goes to the new text's end. Main thread.

#include "platform/core/Components.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qa::frontend {

struct Selection {
    std::size_t anchor = 0;  // where the selection started; the caret is its other end
    std::size_t caret = 0;

    std::size_t from() const { return anchor < caret ? anchor : caret; }
    std::size_t to() const { return anchor < caret ? caret : anchor; }
    bool empty() const { return anchor == caret; }
    bool operator==(const Selection&) const = default;
};

enum class CaretMove { Left, Right, Home, End };

class FieldEditor {
public:
    // Starts editing `field` (nullptr: none) with the caret at the end of its text.
    void edit(InputField* field);
    InputField* field() const { return field_; }
    Selection selection() const;

    // What is typed or pasted, in place of the selection: one line unless the field is
    // multi-line ("\r\n" and "\r" become "\n").
    void insert(std::string_view typed);
    // Backspace (`forward`: Delete): the selection, else the character before (after) the caret.
    void erase(bool forward);
    // `extend` (Shift held) moves the caret and keeps the anchor; else a selection collapses to
    // its side in the direction of the move. Home and End go to the ends of the caret's line.
    void move(CaretMove move, bool extend);
    void selectAll();
    // The caret to `offset` (moved back to a character's start), keeping the anchor when
    // `extend`.
    void place(std::size_t offset, bool extend);
    std::string selected() const;
    // The selection taken out of the text (Ctrl+X), returned for the clipboard.
    std::string cut();
    // The whole text as an editor outside the scene holds it, caret at its end.
    void replaceAll(std::string_view text);

private:
    // The selection against the field's text as it is now.
    Selection current() const;
    void set(std::string text, Selection selection);

    InputField* field_ = nullptr;
    std::string seen_;  // the text as the last edit left it
    Selection selection_;
};

}  // namespace qa::frontend
