// Deterministic full-scale white noise for tests and benchmarks: the same
// samples on every machine, from a linear congruential generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxtest {

// n samples in [-1, 1).
inline std::vector<float> Noise(size_t n, uint32_t seed = 12345) {
    std::vector<float> out(n);
    uint32_t s = seed;
    for (float& v : out) {
        s = s * 1664525u + 1013904223u;
        v = float(int32_t(s)) / 2147483648.0f;
    }
    return out;
}

}  // namespace vxtest
