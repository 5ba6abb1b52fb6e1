// The linear <-> exponential map of panel_curve_scale over a bounded range,
// free of framework types so that it can be tested alone.
//
// With base B, multiply M, add A and the range [lo, hi], let
// P(x) = B^(x * M + A), P_lo = P(lo), P_hi = P(hi). Then
//
//   exponential(x) = lo + (P(x) - P_lo) * (hi - lo) / (P_hi - P_lo)
//   linear(y)      = (log_B(P_lo + (P_hi - P_lo) * (y - lo) / (hi - lo)) - A) / M
//
// are inverse to each other and map [lo, hi] onto itself; Add cancels out.
// Powers and logarithms are kept in double: in single precision a steep
// falling curve loses P_hi next to P_lo and the logarithm of 0 gives an
// infinity. The result is clamped to [lo, hi], which it leaves only by
// rounding (or where P overflows), and an empty range (lo == hi) gives lo,
// where the quotient would be 0/0.
#pragma once

#include <cmath>

namespace panel {

struct CurveSettings {
    float base;
    float multiply;
    float add;
    float lo;  // Min
    float hi;  // Max
};

// Whether a conversion runs with these settings: Base in [0.08, 0.96] or at
// least 1.1 (bounds in double, so a Base of 0.08f, 0.0799999982, is refused;
// a NaN fails), and Multiply not strictly between the double -0.1 and the
// single-precision 0.1 (a NaN passes).
inline bool CurveSettingsAccepted(float base, float multiply) {
    const double b = base;
    const bool base_ok = (b >= 0.08 && b <= 0.96) || b >= 1.1;
    const bool multiply_refused = multiply > -0.1 && double(multiply) < double(0.1f);
    return base_ok && !multiply_refused;
}

// Below lo (or NaN) becomes lo; then above hi becomes hi.
inline double ClampToCurveRange(double v, float lo, float hi) {
    if (!(v >= lo)) v = lo;
    if (v > hi) v = hi;
    return v;
}

namespace curve_detail {
inline double Power(const CurveSettings& s, double x) {
    return std::pow(double(s.base), x * s.multiply + s.add);
}
}  // namespace curve_detail

// The exponential value of the linear value x (clamped to the range first).
inline float CurveExponential(const CurveSettings& s, float x) {
    if (s.lo == s.hi) return s.lo;
    const double xc = ClampToCurveRange(x, s.lo, s.hi);
    const double p_lo = curve_detail::Power(s, s.lo);
    const double p_hi = curve_detail::Power(s, s.hi);
    const double y = s.lo + (curve_detail::Power(s, xc) - p_lo) * (double(s.hi) - s.lo) /
                                (p_hi - p_lo);
    return static_cast<float>(ClampToCurveRange(y, s.lo, s.hi));
}

// The linear value of the exponential value y (clamped to the range first).
inline float CurveLinear(const CurveSettings& s, float y) {
    if (s.lo == s.hi) return s.lo;
    const double yc = ClampToCurveRange(y, s.lo, s.hi);
    const double p_lo = curve_detail::Power(s, s.lo);
    const double p_hi = curve_detail::Power(s, s.hi);
    const double t = p_lo + (p_hi - p_lo) * (yc - s.lo) / (double(s.hi) - s.lo);
    const double x = (std::log10(t) / std::log10(double(s.base)) - s.add) / s.multiply;
    return static_cast<float>(ClampToCurveRange(x, s.lo, s.hi));
}

}  // namespace panel
