// Two ladder chains stepped side by side: the left chain in the low half of
// each packed double, the right chain in the high half. Stereo runs its two
// independent chains through one instruction stream this way, so that a
// stereo sample costs about what a mono one does.
//
// Every value is the one Chain::Step forms, bit for bit: each lane performs
// the same IEEE double operations in the same order (SSE2 packed arithmetic
// rounds each lane as the scalar instruction does; no contraction, no
// reassociation), and a value Chain::Step rounds to float is rounded to float
// here too (to float and back to double, in one lane as in the other).
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "ladder_math.h"

namespace ladder {

namespace pair_detail {

// Rounds both lanes to float, keeping them as doubles.
inline __m128d ToFloat(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

inline __m128d Both(double v) { return _mm_set1_pd(v); }

// TanhGain of both lanes (each lane a float value). The double product of
// two floats is exact, so rounding it to float gives the float product v v.
inline __m128d TanhGain(__m128d v) {
    const __m128d a = ToFloat(_mm_mul_pd(v, v));
    const __m128d num =
        _mm_add_pd(_mm_mul_pd(a, _mm_add_pd(a, Both(105.0))), Both(945.0));
    const __m128d den = _mm_add_pd(
        _mm_mul_pd(a, _mm_add_pd(_mm_mul_pd(Both(15.0), a), Both(420.0))), Both(945.0));
    return ToFloat(_mm_div_pd(num, den));
}

// 1 / (g t + 1), from the product g t, rounded to float.
inline __m128d Denominator(__m128d gt) {
    return ToFloat(_mm_div_pd(Both(1.0), _mm_add_pd(gt, Both(1.0))));
}

}  // namespace pair_detail

// What one step of the two chains produces besides their new states, each
// value a float held as a double: left in the low half, right in the high.
struct StagesPair {
    __m128d u;
    __m128d y0;
    __m128d y1;
    __m128d y2;
    __m128d y3;
};

// The two chains' states and previous inputs, as doubles holding floats.
struct ChainPair {
    __m128d s[4];
    __m128d prev;

    void Load(const Chain& left, const Chain& right) {
        for (int k = 0; k < 4; ++k) s[k] = _mm_set_pd(double(right.s[k]), double(left.s[k]));
        prev = _mm_set_pd(double(right.prev), double(left.prev));
    }

    // Back into the two chains; every lane holds a float, so this is exact.
    void Store(Chain& left, Chain& right) const {
        for (int k = 0; k < 4; ++k) Split(s[k], left.s[k], right.s[k]);
        Split(prev, left.prev, right.prev);
    }

    // Chain::Step on both chains: x holds the two inputs (floats), g and r
    // are shared.
    StagesPair Step(__m128d x, float g, float r) {
        using namespace pair_detail;
        const __m128d vg = Both(double(g));
        const __m128d vr = Both(double(r));
        const __m128d h = ToFloat(_mm_mul_pd(_mm_add_pd(x, prev), Both(0.5)));
        prev = x;

        const __m128d t0 = TanhGain(ToFloat(_mm_sub_pd(h, _mm_mul_pd(vr, s[3]))));
        const __m128d t1 = TanhGain(s[0]);
        const __m128d t2 = TanhGain(s[1]);
        const __m128d t3 = TanhGain(s[2]);
        const __m128d t4 = TanhGain(s[3]);

        const __m128d gt1 = _mm_mul_pd(vg, t1);
        const __m128d gt2 = _mm_mul_pd(vg, t2);
        const __m128d gt3 = _mm_mul_pd(vg, t3);
        const __m128d G0 = Denominator(gt1);
        const __m128d G1 = Denominator(gt2);
        const __m128d G2 = Denominator(gt3);
        const __m128d G3 = Denominator(_mm_mul_pd(vg, t4));

        const __m128d F3 = ToFloat(_mm_mul_pd(gt3, G3));
        const __m128d F2 = ToFloat(_mm_mul_pd(_mm_mul_pd(gt2, G2), F3));
        const __m128d F1 = ToFloat(_mm_mul_pd(_mm_mul_pd(gt1, G1), F2));
        const __m128d F0 = ToFloat(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(vg, t0), G0), F1));

        __m128d sum = _mm_mul_pd(G3, s[3]);
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(F3, G2), s[2]));
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(F2, G1), s[1]));
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(F1, G0), s[0]));
        sum = _mm_add_pd(sum, _mm_mul_pd(F0, x));
        StagesPair o;
        o.y3 = ToFloat(_mm_div_pd(sum, _mm_add_pd(_mm_mul_pd(vr, F0), Both(1.0))));
        o.u = ToFloat(_mm_mul_pd(t0, _mm_sub_pd(x, _mm_mul_pd(vr, o.y3))));
        o.y0 = ToFloat(
            _mm_mul_pd(_mm_add_pd(_mm_mul_pd(vg, o.u), s[0]), _mm_mul_pd(t1, G0)));
        o.y1 = ToFloat(
            _mm_mul_pd(_mm_add_pd(_mm_mul_pd(vg, o.y0), s[1]), _mm_mul_pd(t2, G1)));
        o.y2 = ToFloat(
            _mm_mul_pd(_mm_add_pd(_mm_mul_pd(vg, o.y1), s[2]), _mm_mul_pd(t3, G2)));

        const __m128d g2 = Both(double(g + g));
        s[0] = ToFloat(_mm_add_pd(s[0], _mm_mul_pd(_mm_sub_pd(o.u, o.y0), g2)));
        s[1] = ToFloat(_mm_add_pd(s[1], _mm_mul_pd(_mm_sub_pd(o.y0, o.y1), g2)));
        s[2] = ToFloat(_mm_add_pd(s[2], _mm_mul_pd(_mm_sub_pd(o.y1, o.y2), g2)));
        s[3] = ToFloat(
            _mm_add_pd(s[3], _mm_mul_pd(_mm_sub_pd(o.y2, _mm_mul_pd(t4, o.y3)), g2)));
        return o;
    }

private:
    static void Split(__m128d v, float& low, float& high) {
        low = float(_mm_cvtsd_f64(v));
        high = float(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
    }
};

// StereoOutput of both chains (modes 1 to 9), as two floats: left in the
// low half.
inline __m128 StereoOutputPair(int16_t mode, __m128d x, float r, const StagesPair& o,
                               const ChainPair& c) {
    using pair_detail::Both;
    const __m128d four = Both(4.0);
    const __m128d six = Both(6.0);
    __m128d v;
    switch (mode) {
    case LP6: v = o.y0; break;
    case LP12: v = o.y1; break;
    case LP18: v = o.y2; break;
    case LP24: v = o.y3; break;
    case BP12: v = _mm_sub_pd(c.s[1], c.s[3]); break;
    case HP6: v = _mm_sub_pd(o.u, o.y3); break;
    case HP:
        v = _mm_add_pd(_mm_sub_pd(_mm_add_pd(o.u, o.y3), _mm_mul_pd(four, _mm_add_pd(o.y0, o.y2))),
                       _mm_mul_pd(six, o.y1));
        break;
    case BR:
        v = _mm_add_pd(_mm_sub_pd(_mm_sub_pd(o.u, _mm_mul_pd(Both(double(r)), x)),
                                  _mm_mul_pd(four, _mm_add_pd(o.y0, o.y2))),
                       _mm_mul_pd(six, o.y1));
        break;
    case PEAK: v = _mm_add_pd(o.u, _mm_mul_pd(Both(double(r)), o.y0)); break;
    default: v = x; break;
    }
    return _mm_cvtpd_ps(v);
}

}  // namespace ladder
