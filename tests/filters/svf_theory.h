// What theory says about a two-integrator state-variable filter, and how to
// read its coefficients back from what it outputs. Nothing here knows the
// module's code: the tests compare the module's output with these.
//
// The recursion, per sample with input x:
//   low' = low + f band;  high = x - low' - q band;  band' = band + f high.
// As a state update (low, band) -> A (low, band) + b x it has
//   A = [[1, f], [-f, 1 - f^2 - f q]],
// so its characteristic polynomial is z^2 - (2 - f^2 - f q) z + (1 - f q):
// trace 2 - f^2 - f q, determinant 1 - f q. Every output's free response obeys
//   y[n] = trace y[n-1] - det y[n-2],
// and f^2 = 1 - trace + det, f q = 1 - det.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace svf_theory {

constexpr double kPi = 3.14159265358979323846;

// Relative error bound of 120-scaled fifth-order Taylor polynomial of e^t
// against e^t: the Lagrange remainder e^xi t^6 / 6! (xi between 0 and t)
// divided by e^t, plus room for float rounding of the steps and for scale
// factors (e^centre / 120) that are given to about six digits.
inline double TaylorRelativeBound(double t) {
    const double lagrange = std::pow(std::fabs(t), 6) / 720.0 * std::exp(t < 0 ? -t : 0.0);
    return lagrange + 5e-6;
}

struct Characteristic {
    double trace = 0.0;
    double det = 0.0;
};

inline Characteristic FromCoefficients(double f, double q) {
    return {2.0 - f * f - f * q, 1.0 - f * q};
}

// The two roots of z^2 - trace z + det.
inline std::pair<std::complex<double>, std::complex<double>> Poles(const Characteristic& c) {
    const std::complex<double> disc =
        std::sqrt(std::complex<double>(c.trace * c.trace - 4.0 * c.det));
    return {(c.trace + disc) / 2.0, (c.trace - disc) / 2.0};
}

// The frequency coefficient f and the damping q that give a characteristic.
inline double FrequencyOf(const Characteristic& c) { return std::sqrt(1.0 - c.trace + c.det); }
inline double DampingOf(const Characteristic& c) { return (1.0 - c.det) / FrequencyOf(c); }

// Least-squares fit of y[n] = trace y[n-1] - det y[n-2] over n in [from, to):
// recovers the characteristic from a free response (input 0 throughout).
inline Characteristic FitRecurrence(const std::vector<float>& y, size_t from, size_t to) {
    double s11 = 0, s12 = 0, s22 = 0, r1 = 0, r2 = 0;
    for (size_t n = from; n < to; ++n) {
        const double y0 = y[n], y1 = y[n - 1], y2 = y[n - 2];
        s11 += y1 * y1;
        s12 += y1 * y2;
        s22 += y2 * y2;
        r1 += y0 * y1;
        r2 += y0 * y2;
    }
    const double d = s11 * s22 - s12 * s12;
    const double a1 = (r1 * s22 - r2 * s12) / d;
    const double a2 = (s11 * r2 - s12 * r1) / d;
    return {a1, -a2};
}

// Mean distance, in samples, between upward zero crossings of y in
// [from, to), each crossing placed by linear interpolation.
inline double RingingPeriod(const std::vector<float>& y, size_t from, size_t to) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t n = from + 1; n < to; ++n) {
        if (y[n - 1] < 0.0f && y[n] >= 0.0f) {
            const double at = double(n - 1) + double(y[n - 1]) / (double(y[n - 1]) - double(y[n]));
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings > 1 ? (last - first) / (crossings - 1) : 0.0;
}

// Decay per sample of a ringing y in [from, to): the slope of ln|peak|
// against time, over the positive peaks (each refined by a parabola through
// the three samples around it), fitted by least squares and exponentiated.
inline double DecayPerSample(const std::vector<float>& y, size_t from, size_t to) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t n = from + 1; n + 1 < to; ++n) {
        const double a = y[n - 1], b = y[n], c = y[n + 1];
        if (b > 0 && b > a && b >= c) {
            const double curvature = a - 2 * b + c;
            const double shift = curvature != 0 ? 0.5 * (a - c) / curvature : 0.0;
            const double x = double(n) + shift;
            const double v = std::log(b - 0.25 * (a - c) * shift);
            sx += x;
            sy += v;
            sxx += x * x;
            sxy += x * v;
            ++count;
        }
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return std::exp(slope);
}

// |H(e^iw)| of an impulse response h at angular frequency w (radians per sample).
inline double GainAt(const std::vector<float>& h, double w) {
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -w);
    std::complex<double> turn = 1.0;
    for (float v : h) {
        sum += double(v) * turn;
        turn *= step;
    }
    return std::abs(sum);
}

// Largest gain of an impulse response between w_lo and w_hi: a coarse scan,
// then a fine one around the best point.
inline double PeakGain(const std::vector<float>& h, double w_lo, double w_hi) {
    const int steps = 100;
    double best_w = w_lo, best = 0.0;
    for (int i = 0; i <= steps; ++i) {
        const double w = w_lo + (w_hi - w_lo) * i / steps;
        const double g = GainAt(h, w);
        if (g > best) best = g, best_w = w;
    }
    const double span = (w_hi - w_lo) / steps;
    for (int i = -steps; i <= steps; ++i) {
        const double g = GainAt(h, best_w + span * i / steps);
        if (g > best) best = g;
    }
    return best;
}

}  // namespace svf_theory
