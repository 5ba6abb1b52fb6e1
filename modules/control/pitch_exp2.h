// 2 to the power of a pitch, as pitch_to_frequency computes it: the pitch in
// volts is split into the nearest integer n (halves to even) and a fraction f
// in [-0.5, 0.5]; a polynomial in f stands for 2^f and the result is scaled
// by 2^n exactly. Plain functions on floats, no framework types.
//
// Every step is single-precision arithmetic rounded to nearest: the caller
// holds the default floating-point setting (vx::DefaultFloatSetting) while it
// calls them.
#pragma once

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

#include "vx_sdk2/volts.h"

namespace pitch_exp2 {

// Pitches beyond this many volts give an infinite or zero result whatever the
// fraction; clamping to it keeps n and f meaningful for any float.
constexpr float kPitchLimit = 1000.0f;

// p times 2^n, exactly: formed in double, where it is exact for |n| <= 1000
// and any p the polynomials give, and rounded to float once (to infinity, to
// a subnormal or to 0 where float ends).
inline float Scale(float p, int32_t n) {
    const uint64_t bits = static_cast<uint64_t>(n + 1023) << 52;  // 2^n, a normal double
    double power;
    std::memcpy(&power, &bits, sizeof power);
    return static_cast<float>(double(p) * power);
}

// Splits a sample (1.0 = 10 V) into n and f. NaN stays NaN in f.
inline float Split(float sample, int32_t& n) {
    float x = vx::VoltsFromSample(sample);  // rounded once to float
    if (x > kPitchLimit) {
        x = kPitchLimit;
    } else if (x < -kPitchLimit) {
        x = -kPitchLimit;
    }
    // The processor's conversion rounds to nearest, halves to even, under
    // the default setting. NaN takes n = 0 and stays NaN in f.
    n = x == x ? _mm_cvtss_si32(_mm_set_ss(x)) : 0;
    return x - static_cast<float>(n);  // exact: x and n are close
}

// Degree 3: within about 1.4e-4 of 2^f (relative) over [-0.5, 0.5].
inline float Exp2Fast(float sample) {
    int32_t n;
    const float f = Split(sample, n);
    const float p = ((0.055922132f * f + 0.242899776f) * f + 0.693126261f) * f + 0.999922335f;
    return Scale(p, n);
}

// Degree 5: within about 1.6e-6 of 2^f (relative) over [-0.5, 0.5].
inline float Exp2Accurate(float sample) {
    int32_t n;
    const float f = Split(sample, n);
    const float p =
        ((((0.00141666667f * f + 0.0097546624f) * f + 0.0554979295f) * f + 0.240202159f) * f +
         0.693144083f) * f + 1.00000024f;
    return Scale(p, n);
}

}  // namespace pitch_exp2
