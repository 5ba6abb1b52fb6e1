// Measurements of a rendered signal, for tests that check what a render
// promises rather than replaying how it is computed: level per window, the
// strength of one frequency, the pitch, the edges of a gate, and blocks that
// repeat. Samples are floats (1.0 = 10 V); windows are [from, from + count).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxtest {

// Root mean square over the window.
inline double Rms(const std::vector<float>& x, size_t from, size_t count) {
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i) sum += double(x[i]) * x[i];
    return count == 0 ? 0.0 : std::sqrt(sum / double(count));
}

// The largest magnitude over the window (a NaN counts as infinite).
inline double Peak(const std::vector<float>& x, size_t from, size_t count) {
    double peak = 0.0;
    for (size_t i = from; i < from + count; ++i)
        peak = std::max(peak, std::isnan(x[i]) ? INFINITY : std::fabs(double(x[i])));
    return peak;
}
inline double Peak(const std::vector<float>& x) { return Peak(x, 0, x.size()); }

// Amplitude of the sinusoid at hz within the window (Goertzel over a Hann
// window, scaled so that a sine of amplitude a between bins reads about a).
// Leakage from strong neighbours is what the Hann window keeps low.
inline double ToneLevel(const std::vector<float>& x, size_t from, size_t count, double hz,
                        double rate) {
    const double pi = 3.14159265358979323846;
    const double w = 2.0 * pi * hz / rate;
    const double k = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, window_sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double h = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(count));
        window_sum += h;
        const double s0 = h * x[from + i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    return window_sum == 0.0 ? 0.0 : 2.0 * std::sqrt(re * re + im * im) / window_sum;
}

// Frequency from the upward zero crossings in the window (each placed
// between its two samples by linear interpolation): crossings - 1 periods
// between the first and the last. 0 when there are fewer than two.
inline double ZeroCrossingHz(const std::vector<float>& x, size_t from, size_t count,
                             double rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < from + count; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + double(x[i - 1]) / (double(x[i - 1]) - x[i]);
            if (crossings == 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// The frames at which the signal rises through threshold (x[i - 1] <=
// threshold < x[i]).
inline std::vector<size_t> RisingEdges(const std::vector<float>& x, float threshold) {
    std::vector<size_t> edges;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] <= threshold && x[i] > threshold) edges.push_back(i);
    return edges;
}

// Blocks (of block frames, counted from frame 0) that repeat the block
// before them sample for sample without being constant: what an output
// shows when a host hands out a stale buffer again. Returns their indices.
inline std::vector<size_t> RepeatedBlocks(const std::vector<float>& x, size_t block) {
    std::vector<size_t> repeated;
    for (size_t b = 1; (b + 1) * block <= x.size(); ++b) {
        const auto begin = x.begin() + std::ptrdiff_t(b * block);
        const auto end = begin + std::ptrdiff_t(block);
        const bool constant = std::all_of(begin, end, [&](float v) { return v == *begin; });
        if (!constant && std::equal(begin, end, begin - std::ptrdiff_t(block)))
            repeated.push_back(b);
    }
    return repeated;
}

}  // namespace vxtest
