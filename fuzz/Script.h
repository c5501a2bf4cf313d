#pragma once
// The two message targets read their input as a script: one step per line, the first byte
// naming the step and the rest its text (a frame, a server message). Lines keep the seeds
// readable and let the fuzzer splice steps of different sessions together.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qa::fuzz {

struct Step {
    char kind;
    std::string_view text;
};

inline std::vector<Step> readScript(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<Step> steps;
    while (!input.empty()) {
        auto end = input.find('\n');
        auto line = input.substr(0, end);
        if (!line.empty()) steps.push_back({line.front(), line.substr(1)});
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    return steps;
}

}  // namespace qa::fuzz
