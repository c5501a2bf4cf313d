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
// Where the character after the one starting at `at` starts (the text's size after the last).
std::size_t next(std::string_view text, std::size_t at);
// The code point of the character starting at `at`; a character cut short by the text's end
// decodes from the bytes there are.
char32_t decodeAt(std::string_view text, std::size_t at);

}  // namespace qa::utf8
