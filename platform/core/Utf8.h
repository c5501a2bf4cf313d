#pragma once
// Character-level helpers for the UTF-8 texts of the game: limits and backspace count
// characters, never bytes, so a Chinese text is never cut inside a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace qa::utf8 {

std::size_t length(std::string_view text);
std::string truncate(std::string_view text, std::size_t characters);
// The text without its last character (backspace).
std::string dropLast(std::string_view text);
bool valid(std::string_view text);
// The text without the blanks around it: ASCII white space, the no-break and the ideographic
// (full-width) space that a Chinese keyboard types.
std::string trimBlanks(std::string_view text);
// Where the character after the one starting at `at` starts (the text's size after the last).
std::size_t next(std::string_view text, std::size_t at);
// Where the character before the one starting at `at` starts (0 at the text's start).
std::size_t previous(std::string_view text, std::size_t at);
// The same over what a reader sees as one character: an emoji sequence (joined by zero-width
// joiners, with skin tones, variation selectors, keycaps or tags), a flag's two letters, or a
// letter with its combining marks. A cursor moves and deletes by these so that it never splits
// what is drawn as one.
std::size_t nextCluster(std::string_view text, std::size_t at);
std::size_t previousCluster(std::string_view text, std::size_t at);
// `at` moved back to the start of the character it falls in.
std::size_t boundary(std::string_view text, std::size_t at);
// The code point of the character starting at `at`; a character cut short by the text's end
// decodes from the bytes there are.
char32_t decodeAt(std::string_view text, std::size_t at);

}  // namespace qa::utf8
