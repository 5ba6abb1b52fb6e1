// What the table generators compute per frame, free of framework types: the
// pitch step (Pitch sample to phase increment and wave row on both scales),
// the Pulse Width offset, the interpolated table read and the twelve
// waveform formulas.
#pragma once

#include <cmath>
#include <cstdint>

#include "osc_math.h"
#include "wave_tables.h"

namespace osc {

enum class Wave {
    Sine,
    Sawtooth,
    Ramp,
    Square,
    Pulse,
    BiPulse,
    Triangle,
    VintageSaw,
    ExpSaw,
    MorphTriangle,
    Parabola,
    SawSquare,
};

// Waveforms whose second read sits at the Pulse Width offset, read once per call.
constexpr bool UsesOffset(Wave w) {
    return w == Wave::Square || w == Wave::Pulse || w == Wave::BiPulse || w == Wave::ExpSaw ||
           w == Wave::MorphTriangle;
}

// |Pulse Width| x this is the offset's shift: 0.49 (0.475 for Morph
// Triangle) of a cycle at full scale.
constexpr double kOffsetScale = 1052266987.52;     // 0.49 x 2^31
constexpr double kMorphOffsetScale = 1020054732.8; // 0.475 x 2^31
constexpr uint32_t kHalfCycle = 0x40000000u;

// The second read's distance from the phase: half a cycle, moved by the
// lower-rounded single(w x scale). The shift is reduced modulo 2^31 through
// 64 bits, so any Pulse Width folds around the cycle; NaN gives no shift.
inline uint32_t PulseOffset(float w, double scale) {
    return (LowerRoundModuloCycle(Single(w * scale)) - kHalfCycle) & kPhaseMask;
}

// Morph Triangle's gain for an offset: 1 / (2 sin(pi j / 32768)) at j =
// offset >> 16. Index 0 holds infinity; an offset within 2^16 of a whole
// cycle takes index 1 instead, the largest finite gain.
inline float MorphGain(const float* inverse_sine, uint32_t offset) {
    const uint32_t j = offset >> 16;
    return inverse_sine[j == 0 ? 1 : j];
}

// Linear interpolation in one 1024-sample row at phase q (0 .. 2^31 - 1),
// in double: index q >> 21, fraction the low 21 bits.
inline double ReadRow(const float* row, uint32_t q) {
    const uint32_t i = q >> 21;
    // (Through int32: a signed conversion is one instruction on this target.)
    const double f = static_cast<int32_t>(q & 0x1FFFFFu) * (1.0 / 2097152.0);
    const double a = row[i];
    const double b = row[(i + 1) & kRowMask];
    return a + (b - a) * f;
}

// The rows one frame reads: the current note's rows and the one-row tables.
struct FrameRows {
    const float* saw;
    const float* triangle;
    const float* vintage_saw;
    const float* parabola;
    const float* sine;
};

// The waveform at phase p. offset and gain come from the call's first
// Pulse Width sample; weight is the frame's own Pulse Width sample
// (Saw-Square). Products are formed before the differences, in double.
template <Wave W>
inline double WaveValue(const FrameRows& r, uint32_t p, uint32_t offset, float gain, float weight) {
    switch (W) {
    case Wave::Sine: return ReadRow(r.sine, p);
    case Wave::Sawtooth: return -ReadRow(r.saw, p);
    case Wave::Ramp: return ReadRow(r.saw, p);
    case Wave::Square: return ReadRow(r.saw, p) - ReadRow(r.saw, (p + offset) & kPhaseMask);
    case Wave::Pulse:
        return ReadRow(r.saw, p) - 0.5 * ReadRow(r.saw, (p + offset) & kPhaseMask);
    case Wave::BiPulse:
        return ReadRow(r.saw, p) - 0.5 * (ReadRow(r.saw, (p + offset) & kPhaseMask) +
                                          ReadRow(r.saw, (p - offset) & kPhaseMask));
    case Wave::Triangle: return ReadRow(r.triangle, p);
    case Wave::VintageSaw: return -ReadRow(r.vintage_saw, p);
    case Wave::ExpSaw:
        return -(ReadRow(r.saw, p) - 0.3 * ReadRow(r.parabola, (p + offset) & kPhaseMask));
    case Wave::MorphTriangle:
        return (ReadRow(r.parabola, p) - ReadRow(r.parabola, (p + offset) & kPhaseMask)) * gain;
    case Wave::Parabola: return ReadRow(r.parabola, p);
    case Wave::SawSquare:
        return ReadRow(r.saw, p) -
               ((weight + 1.0f) * 0.5) * ReadRow(r.saw, (p + kHalfCycle) & kPhaseMask);
    }
    return 0.0;
}

// The hard-sync window at master phase s, read from one shape row with
// linear interpolation: 0 at the master's wrap, 1 mid-cycle. An index
// outside the row wraps (Sync Phase In outside [0, 1)); a fraction that is
// not a number or lies outside [0, 1] (a NaN or vast Sync Phase In) reads
// the entry alone.
inline float SyncWindow(const float* shape, float s) {
    const float u = s * 1024.0f;  // exact
    const int32_t j = LowerRoundFloat(u);
    float f = u - static_cast<float>(j);
    if (!(f >= 0.0f && f <= 1.0f)) f = 0.0f;
    const float a = shape[j & kRowMask];
    const float b = shape[(static_cast<uint32_t>(j) + 1u) & kRowMask];
    return a + (b - a) * f;
}

// The pitch index of a Pitch sample: |v| limited to 0.99 (NaN counts as 0),
// times 32768, lower-rounded; 0 .. 32440. x receives the limited |v|.
inline int32_t PitchIndex(float v, float& x) {
    const float a = std::fabs(v);
    x = a <= 0.99f ? a : (a > 0.99f ? 0.99f : 0.0f);
    return LowerRound(x * 32768.0f);  // exact in float
}

// Phase increment on the 1 Volt/Octave scale: the instance's increments
// interpolated at x, the product truncated toward zero.
inline int32_t OctaveIncrement(const int32_t* increments, int32_t index, float x) {
    const double f = static_cast<double>(x) * 32768.0 - index;
    const int64_t a = increments[index];
    const int64_t step = increments[index + 1] - a;
    return static_cast<int32_t>(a + static_cast<int64_t>(std::trunc(step * f)));
}

// Phase increment on the 1 Volt/KHz scale, from the signed, unlimited
// sample (negative runs the phase backwards); NaN gives 0, beyond the int32
// range it saturates.
inline int32_t KhzIncrement(float v, float khz_factor) {
    return LowerRound(Single(static_cast<double>(v) * khz_factor));
}

}  // namespace osc
