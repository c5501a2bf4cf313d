#pragma once
// The key of what the text caches of a canvas keep (a measured width, a rendered line, the line
// breaks of a text): the text at a pixel size and weight, and for line breaks the width they
// were made for (0 otherwise), with the frame it was last used in.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qa::frontend {

struct TextKey {
    std::string text;
    int pixels;
    bool bold;
    int width;
    bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
    std::size_t operator()(const TextKey& k) const {
        return std::hash<std::string>{}(k.text) ^ (std::hash<int>{}(k.pixels * 2 + (k.bold ? 1 : 0)) << 1) ^
               (std::hash<int>{}(k.width) << 7);
    }
};

struct WrappedText {
    std::vector<std::string> lines;
    std::uint64_t used;
};

}  // namespace qa::frontend
