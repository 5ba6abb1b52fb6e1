// The state-variable filter's coefficient math: pitch to cutoff on both
// scales, resonance to damping, and the largest frequency coefficient the
// recursion stays stable with; and when its outputs have settled after the
// input stopped. Plain functions on floats, no framework types, so that each
// can be checked on its own.
//
// Every step is 32-bit float arithmetic, rounded after each operation (the
// build uses SSE2, so no extended precision sneaks in); the two places that
// use double say so.
#pragma once

#include <cmath>

#include "vx_sdk2/volts.h"

namespace svf {

// P(t) = 120 times the fifth-order Taylor polynomial of e^t, in Horner form.
// Only ever used near its centre (|t| small), where it tracks 120 e^t closely.
// Its derivative is 120 times the fourth-order Taylor polynomial, which is
// positive everywhere, so P rises monotonically and has a single real root.
inline float exp_poly(float t) {
    return ((((t + 5.0f) * t + 20.0f) * t + 60.0f) * t + 120.0f) * t + 120.0f;
}

// An approximation of e^x built from P around three centres (1, 3.5 and 6);
// each factor is e^centre / 120. The difference is rounded to float before P.
inline float exp_approx(float x) {
    if (x < 2.5f) return exp_poly(x - 1.0f) * 0.0226523f;
    if (x < 5.0f) return exp_poly(x - 3.5f) * 0.27596211f;
    return exp_poly(x - 6.0f) * 3.3619065f;
}

// Lowest cutoff either pitch scale produces, in Hz.
constexpr float kMinHz = 0.1f;

// Cutoff in Hz for a "Pitch" sample on the one-volt-per-octave scale (440 Hz
// at 5 volts). Three ranges keep the argument of P small; they meet with small
// steps at 3.5 and 7.5 volts. ln 2 is rounded to float, and so is t before P.
//
// Far below the lowest range's centre P turns negative (about -2.146 volts),
// which would give a negative coefficient and a diverging recursion; the
// cutoff is therefore held at kMinHz, the same floor the kHz scale has.
inline float octave_to_hz(float pitch_sample) {
    const float volts = vx::VoltsFromSample(pitch_sample);
    float hz;
    if (volts > 7.5f) {
        hz = exp_poly((volts - 8.0f) * 0.6931472f) * 29.333332f;  // 3520 Hz at 8 V
    } else if (volts >= 3.5f) {
        hz = exp_poly((volts - 5.0f) * 0.6931472f) * 3.6666665f;  // 440 Hz at 5 V
    } else {
        hz = exp_poly((volts - 1.0f) * 0.6931472f) * 0.22916666f;  // 27.5 Hz at 1 V
    }
    return hz < kMinHz ? kMinHz : hz;
}

// Cutoff in Hz for a "Pitch" sample on the one-volt-per-kHz scale.
inline float khz_to_hz(float pitch_sample) {
    const float hz = pitch_sample * 10000.0f;
    return hz < kMinHz ? kMinHz : hz;
}

// Damping (1/Q) when "Resonance" is the filter's Q in volts. Anything below
// 0.001 (negative values included) gives the weakest resonance, Q = 0.001.
inline float damping_from_q(float resonance_sample) {
    if (resonance_sample >= 0.001f) return 1.0f / (10.0f * resonance_sample);
    return 999.99994f;
}

// Damping (1/Q) when "Resonance" is a level in 4 dB steps per volt: nominally
// 10^(0.15 - V/5), i.e. about -3 dB at 0 volts, floored at its 15-volt value.
inline float damping_from_level(float resonance_sample) {
    if (resonance_sample >= 1.5f) return 0.001412539f;
    // u = -ln(10) (2 v - 0.15), both products rounded to float.
    const float u = -((2.0f * resonance_sample - 0.15f) * 2.3025851f);
    if (u > 0.0f) return exp_approx(u);
    // e^u = e^(u + 10) e^-10: shifts u into the approximation's range. The
    // scale factor is a double constant, so this product is taken in double
    // and rounded to float once.
    return static_cast<float>(static_cast<double>(exp_approx(u + 10.0f)) * 0.00004539993);
}

// Largest frequency coefficient for damping q: the smaller of
// 1.4 / (q + 0.4) and (sqrt(q^2 + 8) - q) / 2.
inline float frequency_limit(float q) {
    const float l = 1.4f / (q + 0.4f);
    // The square root is taken in double of the float sum, then rounded to float.
    const float root = static_cast<float>(std::sqrt(static_cast<double>(q * q + 8.0f)));
    const float h = (root - q) * 0.5f;
    return ((l + h) - std::fabs(l - h)) * 0.5f;
}

// How close every output must be to where a static input leaves it, for a
// whole block, before the filter may stop. A decaying ring turns the outputs
// about their steady state: a block of samples all within this bound leaves
// at most about sqrt 2 times it in the ring (low-pass and band-pass swing in
// quadrature), so the held samples lie within (1 + sqrt 2) x 3e-7 < 1e-6 of
// anything the ring would still have done.
constexpr float kSettled = 3e-7f;

// Whether one sample's outputs have settled for the static input x: low-pass
// and band-reject at x, band-pass and high-pass at 0. A NaN or an infinity
// anywhere (an input of infinity included) never settles.
inline bool settled(float x, float low, float high, float band, float reject) {
    return std::fabs(low - x) < kSettled && std::fabs(reject - x) < kSettled &&
           std::fabs(band) < kSettled && std::fabs(high) < kSettled;
}

}  // namespace svf
