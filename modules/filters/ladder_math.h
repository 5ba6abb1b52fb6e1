// The ladder filter's arithmetic without framework types: the coefficients
// from the "f" and "q" samples and their refresh schedule, the stage gain,
// one zero-delay-feedback step of a four-stage chain, and the ten mode
// mixes, the last three written once for one chain and for two side by side
// (ladder_pair.h). Kept apart so that its exact roundings can be checked on
// their own.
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

// ---- The step, written once ----------------------------------------------------------
//
// The stage gain, the step and the mode mixes are templates over a value
// type V that holds one chain's value (Lane, below) or the values of two
// chains side by side (Pair, ladder_pair.h), as doubles. V offers only what
// the formulas need: V(c), the constant c in every lane; + - * /, one IEEE
// double operation per lane in the order written (the build turns off
// contraction into fused multiply-adds, and nothing is reassociated);
// ToFloat, which rounds each lane to float and widens it back wherever the
// rounding rule names a value; V::Square, the float square of a held float;
// Hold, a rounded value in the form a chain keeps between steps (V::Held);
// and Narrow, an output rounded to float (V::Out). Every lane of either type
// therefore computes the same bits.

// One chain's value: a double; held and output as a float.
struct Lane {
    using Held = float;
    using Out = float;
    double v;
    explicit Lane(double value) : v(value) {}
    static Lane Square(float a) { return Lane(a * a); }  // the float product
};
inline Lane operator+(Lane a, Lane b) { return Lane(a.v + b.v); }
inline Lane operator-(Lane a, Lane b) { return Lane(a.v - b.v); }
inline Lane operator*(Lane a, Lane b) { return Lane(a.v * b.v); }
inline Lane operator/(Lane a, Lane b) { return Lane(a.v / b.v); }
inline Lane ToFloat(Lane a) { return Lane(static_cast<float>(a.v)); }
inline float Hold(Lane a) { return static_cast<float>(a.v); }  // exact: a holds a float
inline float Narrow(Lane a) { return static_cast<float>(a.v); }

// tanh(v) / v by a rational approximation: 1 at 0, about 0.76159 at 1,
// falling towards 1/15 for large |v|, always positive. v^2 is rounded to
// float first.
template <class V>
inline V TanhGain(typename V::Held v) {
    const V a = V::Square(v);
    return ToFloat((a * (a + V(105.0)) + V(945.0)) /
                   (a * (V(15.0) * a + V(420.0)) + V(945.0)));
}

inline float TanhGain(float v) { return Hold(TanhGain<Lane>(v)); }

// A stage's 1 / (g t + 1), from the product g t.
template <class V>
inline V Denominator(V gt) {
    return ToFloat(V(1.0) / (gt + V(1.0)));
}

// A chain of the ladder: four integrator states and the previous input,
// held between steps as V::Held.
template <class V>
struct ChainOf {
    using Held = typename V::Held;

    // What one step produces besides the new state: the saturated input of
    // the first stage and the four stage outputs.
    struct Stages {
        Held u;
        Held y0;
        Held y1;
        Held y2;
        Held y3;
    };

    Held s[4] = {};
    Held prev = {};

    void Clear() { *this = ChainOf(); }

    // One sample x through the ladder with gain g and feedback r. The fourth
    // stage's output is solved for the feedback loop first (each stage
    // linearised around its saturation gain at the old state), then the
    // stages run in order and the states take their trapezoidal update.
    Stages Step(Held x_held, float g_float, float r_float) {
        const V x(x_held);
        const V g(g_float);
        const V r(r_float);
        const V h = ToFloat((x + V(prev)) * V(0.5));  // smooths the input drive
        prev = x_held;

        const V t0 = TanhGain<V>(Hold(ToFloat(h - r * V(s[3]))));
        const V t1 = TanhGain<V>(s[0]);
        const V t2 = TanhGain<V>(s[1]);
        const V t3 = TanhGain<V>(s[2]);
        const V t4 = TanhGain<V>(s[3]);

        const V gt1 = g * t1;
        const V gt2 = g * t2;
        const V gt3 = g * t3;
        const V G0 = Denominator(gt1);
        const V G1 = Denominator(gt2);
        const V G2 = Denominator(gt3);
        const V G3 = Denominator(g * t4);

        const V F3 = ToFloat(gt3 * G3);
        const V F2 = ToFloat(gt2 * G2 * F3);
        const V F1 = ToFloat(gt1 * G1 * F2);
        const V F0 = ToFloat(g * t0 * G0 * F1);

        // The states as V only from here, and the stage gains from the held
        // floats: on one lane this keeps the float-to-double conversions
        // late, which measured 4% faster in mono (32-bit code has 8 SSE
        // registers); a V is free to convert on two lanes.
        const V s0(s[0]);
        const V s1(s[1]);
        const V s2(s[2]);
        const V s3(s[3]);

        const V y3 = ToFloat((G3 * s3 + F3 * G2 * s2 + F2 * G1 * s1 + F1 * G0 * s0 + F0 * x) /
                             (r * F0 + V(1.0)));
        const V u = ToFloat(t0 * (x - r * y3));
        const V y0 = ToFloat((g * u + s0) * (t1 * G0));
        const V y1 = ToFloat((g * y0 + s1) * (t2 * G1));
        const V y2 = ToFloat((g * y1 + s2) * (t3 * G2));

        const V g2(g_float + g_float);  // 2g, a float sum
        s[0] = Hold(ToFloat(s0 + (u - y0) * g2));
        s[1] = Hold(ToFloat(s1 + (y0 - y1) * g2));
        s[2] = Hold(ToFloat(s2 + (y1 - y2) * g2));
        s[3] = Hold(ToFloat(s3 + (y2 - t4 * y3) * g2));
        return {Hold(u), Hold(y0), Hold(y1), Hold(y2), Hold(y3)};
    }
};

using Chain = ChainOf<Lane>;
using Stages = Chain::Stages;

// What "hp", "br" and "peak" (modes 7 to 9) mix besides u and x.
//
// Stereo mixes the stage outputs y0 to y3, values of this very sample, so
// that the weights 1, -4, 6, -4, 1 cancel as they are meant to: linear and
// without resonance, with L a stage's one-pole low-pass, its hp is
// (1 - L)^4, falling 24 dB per octave below the cutoff, and its br
// (1 - L)^4 - L^4, a notch that goes to zero at the cutoff. Mono mixes the
// updated states s0 to s3, what each stage carries into the next sample
// (2 y - s when linear), which cancel only in part: its hp falls only
// 6 dB per octave below the cutoff (far below it, tan(w / 2) for w in
// radians per sample) and loses some dB above it, and its notch at the
// cutoff is only g deep (about -23 dB at 1 kHz). Both stay as they are: patches made with either rely on
// how it sounds. "12dB bp" (mode 5) takes the updated states in both.
enum class HighMix { kUpdatedStates, kStageOutputs };

// The mode's output of one chain (or of two side by side): x is the chain's
// input, r the feedback factor, o and c what its step just produced. Each
// mix is evaluated in double and rounded to float once; a mode outside the
// list gives x. Each case converts only the values it mixes: converting
// them all first measured slower in mono.
template <HighMix kMix, class V>
inline typename V::Out ModeOutput(int16_t mode, typename V::Held x_held, float r_float,
                                  const typename ChainOf<V>::Stages& o, const ChainOf<V>& c) {
    using Held = typename V::Held;
    const bool states = kMix == HighMix::kUpdatedStates;
    const Held m0 = states ? c.s[0] : o.y0;
    const Held m1 = states ? c.s[1] : o.y1;
    const Held m2 = states ? c.s[2] : o.y2;
    const Held m3 = states ? c.s[3] : o.y3;
    const V r(r_float);
    switch (mode) {
    case LP6: return Narrow(V(o.y0));
    case LP12: return Narrow(V(o.y1));
    case LP18: return Narrow(V(o.y2));
    case LP24: return Narrow(V(o.y3));
    case BP12: return Narrow(V(c.s[1]) - V(c.s[3]));
    case HP6: return Narrow(V(o.u) - V(o.y3));
    case HP: return Narrow(V(o.u) + V(m3) - V(4.0) * (V(m0) + V(m2)) + V(6.0) * V(m1));
    case BR:
        return Narrow(V(o.u) - r * V(x_held) - V(4.0) * (V(m0) + V(m2)) + V(6.0) * V(m1));
    case PEAK: return Narrow(V(o.u) + r * V(m0));
    default: return Narrow(V(x_held));
    }
}

// The mode's output in mono.
inline float MonoOutput(int16_t mode, float x, float r, const Stages& o, const Chain& c) {
    return ModeOutput<HighMix::kUpdatedStates>(mode, x, r, o, c);
}

// The mode's output of each chain in stereo.
inline float StereoOutput(int16_t mode, float x, float r, const Stages& o, const Chain& c) {
    return ModeOutput<HighMix::kStageOutputs>(mode, x, r, o, c);
}

}  // namespace ladder
