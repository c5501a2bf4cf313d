/*
 * Seeds a 64-bit Mersenne Twister once and draws every bounded number from it.
 */
#include "platform/core/Random.h"

#include <stdexcept>

namespace qa {

DeviceRandom::DeviceRandom(std::optional<std::uint64_t> seed) : engine_(seed ? *seed : std::random_device{}()) {}

int DeviceRandom::below(int bound) {
    if (bound <= 0) throw std::invalid_argument("random bound must be positive");
    // The distribution includes both ends, so a bound of 6 draws 0 to 5.
    return std::uniform_int_distribution<int>(0, bound - 1)(engine_);
}

}  // namespace qa
