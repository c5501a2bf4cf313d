#pragma once
// Line breaking of label and input texts inside a width. The game's texts mix Chinese, which
// has no spaces and may break between any two characters, with Latin words, which break at
// spaces and after punctuation and are cut inside a word only when the word alone is too
// wide. A line never starts with closing punctuation or ends with opening punctuation when
// another break is possible. Breaks fall only between whole UTF-8 characters; "\n" always
// breaks. The measure is given, so the rules are checked without a font.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qa::frontend {

using MeasureText = std::function<float(std::string_view)>;

std::vector<std::string> wrapText(std::string_view text, float maxWidth, const MeasureText& measure);

}  // namespace qa::frontend
