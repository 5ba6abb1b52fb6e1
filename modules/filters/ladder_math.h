// The ladder filter's arithmetic without framework types: the stage gain,
// the coefficients from the "f" and "q" samples and their refresh schedule,
// one zero-delay-feedback step of a four-stage chain, and the ten mode
// mixes. Kept apart so that its exact roundings can be checked on their own.
//
// Rounding rule: every named value below is a float, rounded once when it is
// formed; the formula that forms it is evaluated in double (the build uses
// SSE2, so double is what "higher precision" means here, on every machine).
#pragma once

#include <cmath>
#include <cstdint>

namespace ladder {

// The "mode" items.
enum Mode : int16_t {
    BYPASS = 0,
    LP6 = 1,
    LP12 = 2,
    LP18 = 3,
    LP24 = 4,
    BP12 = 5,
    HP6 = 6,
    HP = 7,
    BR = 8,
    PEAK = 9,
};

// The tangent argument of 0 volts (13.75 Hz): 13.75 pi / rate in double,
// with pi as the float the filter has always used.
inline double ZeroVoltArgument(float sample_rate) {
    return 13.75 * static_cast<double>(3.1415927f) / static_cast<double>(sample_rate);
}

// The warped argument is held a little below pi / 2, where tan runs off.
constexpr double kMaxArgument = 1.57;

// Integrator gain g = tan(pi fc / rate) for an "f" sample (one volt per
// octave, 13.75 Hz at 0 volts). The argument is rounded to float before the
// limit test and before tan.
inline float CutoffGain(float f, double zero_volt_argument) {
    const float w =
        static_cast<float>(std::pow(2.0, 10.0 * static_cast<double>(f)) * zero_volt_argument);
    if (static_cast<double>(w) > kMaxArgument) return static_cast<float>(std::tan(kMaxArgument));
    return static_cast<float>(std::tan(static_cast<double>(w)));
}

// Feedback factor r from a "q" sample: 4.2 per 10 volts (self-oscillation
// starts at r = 4), or a tenth of that in band-reject mode, whose mix adds r
// times the input. The product is a float multiplication. A negative "q"
// would let the feedback solve's denominator r F0 + 1 reach zero, so r is
// kept at or above 0 (a NaN "q" gives 0 too).
inline float ResonanceFactor(float q, int16_t mode) {
    const float r = mode == BR ? q * 0.42f : q * 4.2f;
    return r >= 0.0f ? r : 0.0f;
}

// Marks "f" and "q" as never seen, so the next refresh recomputes.
constexpr float kRecompute = -97.0f;

// The coefficients both chains share and their refresh schedule: a refresh
// point comes every "update" samples, counted across calls, and recomputes
// r and g only from a "q" or "f" sample that differs from the one they were
// last computed from.
struct Coefficients {
    double k = 0.0;  // tangent argument of 0 volts
    float g = 0.0f;  // integrator gain
    float r = 0.0f;  // feedback factor
    float last_f = kRecompute;
    float last_q = kRecompute;
    uint16_t countdown = 0;  // samples left until the next refresh point

    // Starts over at a sample rate: the first sample refreshes both.
    void Reset(float sample_rate) {
        *this = Coefficients();
        k = ZeroVoltArgument(sample_rate);
    }

    // The band-reject mode scales "q" differently: r is recomputed at the
    // next refresh point although "q" did not change.
    void ModeChanged() { last_q = kRecompute; }

    // Counts one sample with its "f" and "q" samples ("q" is turned into r
    // first). An update of 0 (not in the list) wraps the 16-bit countdown:
    // the next refresh point then comes 65536 samples later.
    void Count(float f, float q, int16_t mode, uint16_t update) {
        if (countdown == 0) Refresh(f, q, mode, update);
        --countdown;
    }

private:
    void Refresh(float f, float q, int16_t mode, uint16_t update) {
        if (q != last_q) {
            r = ResonanceFactor(q, mode);
            last_q = q;
        }
        if (f != last_f) {
            g = CutoffGain(f, k);
            last_f = f;
        }
        countdown = update;
    }
};

// tanh(v) / v by a rational approximation: 1 at 0, about 0.76159 at 1,
// falling towards 1/15 for large |v|, always positive. v^2 is rounded to
// float first.
inline float TanhGain(float v) {
    const double a = static_cast<double>(v * v);
    return static_cast<float>((a * (a + 105.0) + 945.0) / (a * (15.0 * a + 420.0) + 945.0));
}

// What one step of a chain produces besides its new state: the saturated
// input of the first stage and the four stage outputs.
struct Stages {
    float u;
    float y0;
    float y1;
    float y2;
    float y3;
};

// One channel of the ladder: four integrator states and the previous input.
struct Chain {
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float prev = 0.0f;

    void Clear() { *this = Chain(); }

    // One sample x through the ladder with gain g and feedback r. The fourth
    // stage's output is solved for the feedback loop first (each stage
    // linearised around its saturation gain at the old state), then the
    // stages run in order and the states take their trapezoidal update.
    Stages Step(float x, float g, float r) {
        using D = double;
        const float h = static_cast<float>((D(x) + D(prev)) * 0.5);  // smooths the input drive
        prev = x;

        const float t0 = TanhGain(static_cast<float>(D(h) - D(r) * D(s[3])));
        const float t1 = TanhGain(s[0]);
        const float t2 = TanhGain(s[1]);
        const float t3 = TanhGain(s[2]);
        const float t4 = TanhGain(s[3]);

        const float G0 = static_cast<float>(1.0 / (D(g) * D(t1) + 1.0));
        const float G1 = static_cast<float>(1.0 / (D(g) * D(t2) + 1.0));
        const float G2 = static_cast<float>(1.0 / (D(g) * D(t3) + 1.0));
        const float G3 = static_cast<float>(1.0 / (D(g) * D(t4) + 1.0));

        const float F3 = static_cast<float>(D(g) * D(t3) * D(G3));
        const float F2 = static_cast<float>(D(g) * D(t2) * D(G2) * D(F3));
        const float F1 = static_cast<float>(D(g) * D(t1) * D(G1) * D(F2));
        const float F0 = static_cast<float>(D(g) * D(t0) * D(G0) * D(F1));

        Stages o;
        o.y3 = static_cast<float>((D(G3) * D(s[3]) + D(F3) * D(G2) * D(s[2]) +
                                   D(F2) * D(G1) * D(s[1]) + D(F1) * D(G0) * D(s[0]) +
                                   D(F0) * D(x)) /
                                  (D(r) * D(F0) + 1.0));
        o.u = static_cast<float>(D(t0) * (D(x) - D(r) * D(o.y3)));
        o.y0 = static_cast<float>((D(g) * D(o.u) + D(s[0])) * (D(t1) * D(G0)));
        o.y1 = static_cast<float>((D(g) * D(o.y0) + D(s[1])) * (D(t2) * D(G1)));
        o.y2 = static_cast<float>((D(g) * D(o.y1) + D(s[2])) * (D(t3) * D(G2)));

        const D g2 = D(g + g);
        s[0] = static_cast<float>(D(s[0]) + (D(o.u) - D(o.y0)) * g2);
        s[1] = static_cast<float>(D(s[1]) + (D(o.y0) - D(o.y1)) * g2);
        s[2] = static_cast<float>(D(s[2]) + (D(o.y1) - D(o.y2)) * g2);
        s[3] = static_cast<float>(D(s[3]) + (D(o.y2) - D(t4) * D(o.y3)) * g2);
        return o;
    }
};

// The mode's output in mono: modes 7 to 9 mix the updated states.
inline float MonoOutput(int16_t mode, float x, float r, const Stages& o, const Chain& c) {
    using D = double;
    const float* s = c.s;
    switch (mode) {
    case LP6: return o.y0;
    case LP12: return o.y1;
    case LP18: return o.y2;
    case LP24: return o.y3;
    case BP12: return static_cast<float>(D(s[1]) - D(s[3]));
    case HP6: return static_cast<float>(D(o.u) - D(o.y3));
    case HP:
        return static_cast<float>(D(o.u) + D(s[3]) - 4.0 * (D(s[0]) + D(s[2])) + 6.0 * D(s[1]));
    case BR:
        return static_cast<float>(D(o.u) - D(r) * D(x) - 4.0 * (D(s[0]) + D(s[2])) +
                                  6.0 * D(s[1]));
    case PEAK: return static_cast<float>(D(o.u) + D(r) * D(s[0]));
    default: return x;
    }
}

// The mode's output of each chain in stereo: modes 7 to 9 mix the stage
// outputs instead (mode 5 still takes the updated states).
inline float StereoOutput(int16_t mode, float x, float r, const Stages& o, const Chain& c) {
    using D = double;
    switch (mode) {
    case HP:
        return static_cast<float>(D(o.u) + D(o.y3) - 4.0 * (D(o.y0) + D(o.y2)) + 6.0 * D(o.y1));
    case BR:
        return static_cast<float>(D(o.u) - D(r) * D(x) - 4.0 * (D(o.y0) + D(o.y2)) +
                                  6.0 * D(o.y1));
    case PEAK: return static_cast<float>(D(o.u) + D(r) * D(o.y0));
    default: return MonoOutput(mode, x, r, o, c);
    }
}

}  // namespace ladder
