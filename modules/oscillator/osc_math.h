// The oscillator's numeric conventions, free of framework types so that each
// can be checked alone: the lower rounding that turns products into table
// indices, the piecewise-linear logarithm the row tables use, and the
// conversions of a phase in cycles to the 31-bit accumulator.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vx_sdk2/float_to_int.h"

namespace osc {

// One wave-table cycle in the phase accumulator, and the accumulator's mask.
constexpr double kCycle = 2147483648.0;  // 2^31
constexpr uint32_t kPhaseMask = 0x7FFFFFFFu;

// x rounded to single precision. Spelled out where a step rounds on purpose.
inline float Single(double x) { return static_cast<float>(x); }

// Lower rounding: x - 0.5 rounded to the nearest integer, halves to even.
// Equals floor(x) except at odd integers, which come out one lower (69 -> 68).
// x - 0.5 is exact for every float-valued x; the conversion saturates and
// maps NaN to 0, independent of the rounding mode.
inline int32_t LowerRound(double x) { return vx::RoundToInt32(x - 0.5); }

// Lower rounding of a float of magnitude below 2^30, without a call: the
// floor, one lower at an odd whole number. Larger values and NaN go the
// general way.
inline int32_t LowerRoundFloat(float x) {
    if (!(std::fabs(x) < 1073741824.0f)) return LowerRound(x);
    const float f = std::floor(x);
    int32_t j = static_cast<int32_t>(f);
    if (f == x && (j & 1) != 0) j -= 1;
    return j;
}

// The same rounding of a single-precision value into the 31-bit cycle, so
// that any finite value wraps the way a small one does. Floats of magnitude
// 2^24 or more are even whole numbers, which lower rounding leaves as they
// are: reducing x modulo 2^31 first (fmod is exact) changes nothing else and
// brings every value into the int32 range, where no conversion saturates.
// NaN and infinities give 0.
inline uint32_t LowerRoundModuloCycle(float x) {
    return static_cast<uint32_t>(LowerRound(std::fmod(static_cast<double>(x), kCycle))) & kPhaseMask;
}

// Linear logarithm of a positive float: exponent plus mantissa fraction, a
// piecewise-linear log2 that is exact at powers of two. Exact in double.
inline double LinearLog2(float g) {
    uint32_t bits;
    std::memcpy(&bits, &g, sizeof bits);
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127;
    return exponent + static_cast<double>(bits & 0x7FFFFF) / 8388608.0;
}

// A phase in cycles as the accumulator's 32-bit word: p * 2^31 truncated
// toward zero to a 64-bit integer, of which the low 32 bits are kept. The
// reduction modulo 2^32 happens before the conversion, so that any finite
// value gives those bits; NaN and infinities give 0. The generators mask the
// word into 0 .. 2^31 - 1 before they read a table.
inline int32_t PhaseWordFromCycles(float p) {
    if (!std::isfinite(p)) return 0;
    const double t = std::trunc(static_cast<double>(p) * kCycle);  // exact
    const double low = std::fmod(t, 4294967296.0);                 // exact, |low| < 2^32
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(low)));
}

// The phase word in cycles, rounded once to float: the conversion to float
// rounds, the scaling by a power of two is exact.
inline float CyclesFromPhase(int32_t phase) {
    return static_cast<float>(phase) * (1.0f / 2147483648.0f);
}

}  // namespace osc
