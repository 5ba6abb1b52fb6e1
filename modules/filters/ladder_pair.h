// Two ladder chains stepped side by side: the left chain in the low half of
// each packed double, the right chain in the high half. Stereo runs its two
// independent chains through one instruction stream this way, so that a
// stereo sample costs about what a mono one does.
//
// Pair is the value type of ladder_math.h's step and mode mixes for two
// lanes, so every value is the one a lone chain forms, bit for bit: SSE2
// packed arithmetic rounds each lane as the scalar instruction does, and a
// value rounded to float is rounded in each lane (to float and back to
// double).
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "ladder_math.h"

namespace ladder {

// The two chains' values, left in the low half: floats held as doubles
// between steps, outputs narrowed to two floats (left in the low half).
struct Pair {
    using Held = __m128d;
    using Out = __m128;
    __m128d v;
    explicit Pair(__m128d value) : v(value) {}
    explicit Pair(double both) : v(_mm_set1_pd(both)) {}
    // The float square of each lane: the double product of two floats is
    // exact, so rounding it gives the float product.
    static Pair Square(__m128d a) { return Pair(_mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(a, a)))); }
};
inline Pair operator+(Pair a, Pair b) { return Pair(_mm_add_pd(a.v, b.v)); }
inline Pair operator-(Pair a, Pair b) { return Pair(_mm_sub_pd(a.v, b.v)); }
inline Pair operator*(Pair a, Pair b) { return Pair(_mm_mul_pd(a.v, b.v)); }
inline Pair operator/(Pair a, Pair b) { return Pair(_mm_div_pd(a.v, b.v)); }
inline Pair ToFloat(Pair a) { return Pair(_mm_cvtps_pd(_mm_cvtpd_ps(a.v))); }
inline __m128d Hold(Pair a) { return a.v; }
inline __m128 Narrow(Pair a) { return _mm_cvtpd_ps(a.v); }

// The two chains' states and previous inputs, as doubles holding floats;
// Step takes the two inputs (floats) in x, g and r are shared.
struct ChainPair : ChainOf<Pair> {
    void Load(const Chain& left, const Chain& right) {
        for (int k = 0; k < 4; ++k) s[k] = _mm_set_pd(double(right.s[k]), double(left.s[k]));
        prev = _mm_set_pd(double(right.prev), double(left.prev));
    }

    // Back into the two chains; every lane holds a float, so this is exact.
    void Store(Chain& left, Chain& right) const {
        for (int k = 0; k < 4; ++k) Split(s[k], left.s[k], right.s[k]);
        Split(prev, left.prev, right.prev);
    }

private:
    static void Split(__m128d v, float& low, float& high) {
        low = float(_mm_cvtsd_f64(v));
        high = float(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
    }
};

// What one step of the two chains produces besides their new states.
using StagesPair = ChainPair::Stages;

// StereoOutput of both chains, as two floats: left in the low half.
inline __m128 StereoOutputPair(int16_t mode, __m128d x, float r, const StagesPair& o,
                               const ChainPair& c) {
    return ModeOutput<HighMix::kStageOutputs>(mode, x, r, o, c);
}

}  // namespace ladder
