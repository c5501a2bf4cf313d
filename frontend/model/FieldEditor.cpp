/*
 * Edits an input field's text through a selection of byte offsets, and keeps a copy of the text as
 * the selection last knew it. Operations start from current(), which compares that copy with the
 * field and drops stale offsets when they differ. Those that change or move the selection then
 * store the text and the selection together, so the pair stays in step. Insertions and deletions
 * both end in set(), while replaceAll goes through the field's setTyped and starts afresh.
 */
#include "frontend/model/FieldEditor.h"

#include "platform/core/Utf8.h"

namespace qa::frontend {
namespace {

// Typed and pasted text in the field's terms: one line unless the field is multi-line.
std::string forField(std::string_view text, bool multiline) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // The '\r' of a "\r\n" pair is dropped and the next pass handles the '\n', so the pair
            // gives one newline or one space, not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
            c = '\n';
        }
        out.push_back(c == '\n' && !multiline ? ' ' : c);
    }
    return out;
}

std::size_t lineStart(std::string_view text, std::size_t at) {
    // The search starts before the caret because a newline at the caret ends the caret's own line.
    // In "ab\ncd", offset 2 gives 0 and offset 3 gives 3.
    auto newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

std::size_t lineEnd(std::string_view text, std::size_t at) {
    auto newline = text.find('\n', at);
    return newline == std::string_view::npos ? text.size() : newline;
}

}  // namespace

void FieldEditor::edit(InputField* field) {
    field_ = field;
    seen_ = field ? field->text : std::string();
    selection_ = Selection{seen_.size(), seen_.size()};
}

Selection FieldEditor::current() const {
    if (!field_) return {};
    // Offsets into the old text could lie past the end of the new one or inside a character, so
    // they are not reused.
    if (field_->text != seen_) return Selection{field_->text.size(), field_->text.size()};
    return selection_;
}

Selection FieldEditor::selection() const { return current(); }

void FieldEditor::set(std::string text, Selection selection) {
    field_->text = std::move(text);
    seen_ = field_->text;
    auto clamp = [&](std::size_t at) { return utf8::boundary(seen_, at); };
    selection_ = Selection{clamp(selection.anchor), clamp(selection.caret)};
}

void FieldEditor::insert(std::string_view typed) {
    if (!field_) return;
    auto s = current();
    const auto& text = field_->text;
    auto piece = forField(typed, field_->multiline);
    if (field_->characterLimit > 0) {
        auto limit = static_cast<std::size_t>(field_->characterLimit);
        // Counts the characters that survive the replacement. With a limit of 10, a text of 8 and
        // 3 selected, 5 are kept and up to 5 inserted; if the kept text already fills the limit,
        // the piece becomes empty.
        auto kept = utf8::length(text) - utf8::length(std::string_view(text).substr(s.from(), s.to() - s.from()));
        piece = utf8::truncate(piece, kept < limit ? limit - kept : 0);
    }
    auto caret = s.from() + piece.size();
    set(text.substr(0, s.from()) + piece + text.substr(s.to()), Selection{caret, caret});
}

void FieldEditor::erase(bool forward) {
    if (!field_) return;
    auto s = current();
    const auto& text = field_->text;
    if (s.empty()) {
        // Stretching the empty selection over the neighbouring cluster lets one removal serve both
        // cases. It stays empty when there is no neighbour.
        s.anchor = forward ? utf8::nextCluster(text, s.caret) : utf8::previousCluster(text, s.caret);
        if (s.empty()) return;
    }
    set(text.substr(0, s.from()) + text.substr(s.to()), Selection{s.from(), s.from()});
}

void FieldEditor::move(CaretMove move, bool extend) {
    if (!field_) return;
    auto s = current();
    const auto& text = field_->text;
    std::size_t to = s.caret;
    switch (move) {
        case CaretMove::Left: to = !extend && !s.empty() ? s.from() : utf8::previousCluster(text, s.caret); break;
        case CaretMove::Right: to = !extend && !s.empty() ? s.to() : utf8::nextCluster(text, s.caret); break;
        case CaretMove::Home: to = lineStart(text, s.caret); break;
        case CaretMove::End: to = lineEnd(text, s.caret); break;
    }
    selection_ = Selection{extend ? s.anchor : to, to};
    seen_ = text;
}

void FieldEditor::selectAll() {
    if (!field_) return;
    seen_ = field_->text;
    selection_ = Selection{0, seen_.size()};
}

void FieldEditor::place(std::size_t offset, bool extend) {
    if (!field_) return;
    auto s = current();
    seen_ = field_->text;
    auto at = utf8::boundary(seen_, offset);
    selection_ = Selection{extend ? s.anchor : at, at};
}

std::string FieldEditor::selected() const {
    if (!field_) return {};
    auto s = current();
    return field_->text.substr(s.from(), s.to() - s.from());
}

std::string FieldEditor::cut() {
    auto taken = selected();
    // Without this check, an empty selection would make erase delete the character before the
    // caret.
    if (!taken.empty()) erase(false);
    return taken;
}

void FieldEditor::replaceAll(std::string_view text) {
    if (!field_) return;
    field_->setTyped(forField(text, field_->multiline));
    // Reads the text back from the field, so the caret and the copy match whatever setTyped left
    // there.
    edit(field_);
}

}  // namespace qa::frontend
