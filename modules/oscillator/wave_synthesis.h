// The additive synthesis behind the band-limited wave rows, one harmonic at
// a time: the partial rows of harmonic k, the weights harmonic k gets in a
// row of K harmonics, and one harmonic's addition to the four accumulators.
// Both loop orders (the table generator's and the benchmark's literal one)
// run these same steps, so each accumulator sees the same sums in the same
// order and the rows come out bit for bit alike.
//
// Each step rounds as written: float products and sums where both operands
// are floats, double where a double constant enters, single(...) where a
// double result is stored.
#pragma once

#include <cmath>
#include <cstdint>

#include "osc_math.h"
#include "wave_tables.h"

namespace osc {

constexpr int32_t kNoteRows = 128;   // one row per MIDI note
constexpr int32_t kMaxHarmonics = 2696;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Harmonics of note n below 22050 Hz (half of 44100 Hz, whatever the rate).
inline int32_t HarmonicCount(int32_t note) {
    return static_cast<int32_t>(
        std::floor(22050.0 / (440.0 * std::pow(2.0, (note - 69) / 12.0))));
}

// Sine and cosine rows of harmonic k: the angle advances by k * 2pi / N,
// rounded to float at each step and wrapped by float subtractions of 2pi.
inline void PartialRows(int32_t k, float* sine, float* cosine) {
    const double step = k * static_cast<double>(kTwoPi) / kRowSize;
    float theta = 0.0f;
    for (int32_t j = 0; j < kRowSize; ++j) {
        sine[j] = Single(std::sin(static_cast<double>(theta)));
        cosine[j] = Single(std::cos(static_cast<double>(theta)));
        theta = Single(theta + step);
        while (theta > kTwoPi) theta -= kTwoPi;
    }
}

// What harmonic k adds to a row of K harmonics.
struct HarmonicWeights {
    float taper;        // c: raised-cosine taper over k, the saw's amplitude
    float vintage;      // v: the VintageSaw's sine amplitude
    float inverse_k2;   // q = 1 / k^2: parabola and triangle amplitude
    double vintage_cos; // 0.3 q, the VintageSaw's cosine amplitude
};

inline HarmonicWeights WeightsFor(int32_t k, int32_t harmonics) {
    HarmonicWeights w;
    const float x = static_cast<float>(k - 1) * kHalfPi / static_cast<float>(harmonics);
    const double cx = std::cos(static_cast<double>(x));
    w.taper = Single(cx * cx / k);
    w.vintage = Single((std::cos(static_cast<double>(4.0f * x)) + kPi) * 0.5 * w.taper);
    w.inverse_k2 = Single(1.0 / (static_cast<double>(k) * k));
    w.vintage_cos = 0.3 * w.inverse_k2;
    return w;
}

// The four accumulator rows of one note.
struct WorkRows {
    float* saw;
    float* triangle;
    float* vintage;
    float* parabola;
};

// Adds harmonic k (its partial rows and weights) to one note's rows. The
// triangle takes odd harmonics only, as cosines a quarter cycle back.
inline void AddHarmonic(int32_t k, const HarmonicWeights& w, const float* sine,
                        const float* cosine, const WorkRows& rows) {
    const float c = w.taper, v = w.vintage, q = w.inverse_k2;
    const double vq = w.vintage_cos;
    float* const saw = rows.saw;
    float* const vintage = rows.vintage;
    float* const parabola = rows.parabola;
    for (int32_t j = 0; j < kRowSize; ++j) {
        saw[j] = saw[j] + c * sine[j];
        vintage[j] = Single(vintage[j] + (static_cast<double>(v * sine[j]) - vq * cosine[j]));
        parabola[j] = parabola[j] - q * cosine[j];
    }
    if (k % 2 == 1) {
        float* const triangle = rows.triangle;
        constexpr int32_t kQuarter = kRowSize / 4;
        for (int32_t j = 0; j < kQuarter; ++j) {
            triangle[j] = triangle[j] - q * cosine[j + kRowSize - kQuarter];
        }
        for (int32_t j = kQuarter; j < kRowSize; ++j) {
            triangle[j] = triangle[j] - q * cosine[j - kQuarter];
        }
    }
}

inline float PeakOf(const float* row) {
    float peak = 0.0f;
    for (int32_t j = 0; j < kRowSize; ++j) peak = std::fmax(peak, std::fabs(row[j]));
    return peak;
}

// Normalises one note's rows into the tables' rows. parabola_peak runs over
// the notes in order and is never reset, so every parabola row is divided by
// the largest peak so far (row 0's in practice).
struct TableRows {
    float* saw;
    float* triangle;
    float* vintage;
    float* parabola;
};

inline void NormaliseRows(const WorkRows& work, float& parabola_peak, const TableRows& out) {
    const float ms = PeakOf(work.saw);
    const float mt = PeakOf(work.triangle);
    const float mv = PeakOf(work.vintage);
    parabola_peak = std::fmax(parabola_peak, PeakOf(work.parabola));
    const float p = parabola_peak;
    for (int32_t j = 0; j < kRowSize; ++j) {
        out.saw[j] = 0.5f * (work.saw[j] / ms);
        out.triangle[j] = 0.5f * (work.triangle[j] / mt);
        out.vintage[j] = kVintageSawScale * (work.vintage[j] / mv);
        out.parabola[j] = 0.5f * (work.parabola[j] / p);
    }
}

}  // namespace osc
