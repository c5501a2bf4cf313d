#pragma once
// Uniform whole numbers below a bound, for drawing user ids and questions. Seedable so tests
// can replay a draw; unseeded it starts from the system's entropy.

#include <cstdint>
#include <optional>
#include <random>

namespace qa {

class DeviceRandom {
public:
    explicit DeviceRandom(std::optional<std::uint64_t> seed = std::nullopt);

    // A number in [0, bound); bound must be positive.
    int below(int bound);
    void reseed(std::uint64_t seed) { engine_.seed(seed); }

private:
    std::mt19937_64 engine_;
};

}  // namespace qa
