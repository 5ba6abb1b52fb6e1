// Float-to-integer conversions with a defined result for every input.
// A plain cast is undefined for NaN and for values outside the target range,
// and lrint/nearbyint follow whatever rounding mode the caller left set, so
// modules convert through these: saturated at the int32 limits, NaN mapped to
// a value the caller names, and the rounding fixed by the function chosen,
// never by the floating-point environment.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vx {

// Toward zero (as a C cast does where the cast is defined), saturated.
inline int32_t TruncateToInt32(double x, int32_t nan_value = 0) {
    if (std::isnan(x)) return nan_value;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// Toward zero, to 64 bits. Unlike the int32 conversions it does not
// saturate: NaN and every value outside (-2^63, 2^63) give invalid_value,
// because a caller that keeps only the low bits of the result (a phase step)
// has no meaningful saturated value.
inline int64_t TruncateToInt64(double x, int64_t invalid_value = 0) {
    if (!(std::fabs(x) < 9223372036854775808.0)) return invalid_value;
    return static_cast<int64_t>(x);
}

// To the nearest integer, halves to the even neighbour (the processor's
// default rounding), saturated. floor() and the comparisons below do not
// depend on the rounding mode, and x - floor(x) is exact wherever a half can
// occur (|x| < 2^52), so the result is the same under any mode.
inline int32_t RoundToInt32(double x, int32_t nan_value = 0) {
    if (std::isnan(x)) return nan_value;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    double r = std::floor(x);
    const double fraction = x - r;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(r);
}

// Whether x converts to int32 without saturating (NaN does not).
inline bool FitsInt32(double x) { return x > -2147483649.0 && x < 2147483648.0; }

}  // namespace vx
