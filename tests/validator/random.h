// The validator's one source of randomness: a small generator whose sequence
// depends on nothing but its seed, so that a printed seed replays a run on
// any machine and in any process.
#pragma once

#include <cstdint>
#include <string>

namespace validator {

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}

    uint64_t Next() {
        // splitmix64
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, n); 0 when n is 0.
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }
    int32_t Between(int32_t low, int32_t high) {  // both included
        return low + static_cast<int32_t>(Next() % (uint64_t(int64_t(high) - low) + 1));
    }
    // In [0, 1).
    double Unit() { return double(Next() >> 11) / 9007199254740992.0; }
    double Uniform(double low, double high) { return low + (high - low) * Unit(); }
    bool Chance(double p) { return Unit() < p; }

private:
    uint64_t m_state;
};

// A seed for one part of a run: the run's seed mixed with a name, so that
// the parts do not share a sequence and each replays on its own.
inline uint64_t DeriveSeed(uint64_t seed, const std::string& part) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : part) h = (h ^ c) * 1099511628211ull;
    return seed ^ h;
}

}  // namespace validator
