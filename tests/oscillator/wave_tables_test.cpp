// The oscillator's tables, through the library the deliverable links: exact
// values the tables must hold, the spectra of the wave rows, the
// minimum-phase step and the shared ownership (the table file:
// table_file_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "min_blep.h"
#include "step_ring.h"
#include "osc_test_support.h"
#include "vx_platform/platform.h"
#include "wave_synthesis.h"
#include "wave_tables.h"

namespace {

using osctest::HeldTables;
using osctest::SeededDir;

constexpr double kPi = 3.14159265358979323846;

// ---- Exact values -------------------------------------------------------------

TEST(WaveTables, PitchTablesHoldTheirAnchorValues) {
    SeededDir dir;
    HeldTables held(dir.Path());
    ASSERT_TRUE(held.ok && osc::TablesReady());
    const osc::WaveTables& t = held.t();
    EXPECT_EQ(t.frequency[16384], 440.0f) << "5 volts";
    EXPECT_EQ(t.frequency[0], 13.75f) << "440 / 32";
    EXPECT_NEAR(t.frequency[32767], 14077.03, 0.01) << "440 x 2^(5 - 10 / 32768)";
    EXPECT_EQ(t.note_row[16384], 68 * 1024) << "note 69 lower-rounds to 68";
    EXPECT_EQ(t.note_row[0], 8 * 1024) << "note 9 lower-rounds to 8";
    EXPECT_EQ(t.note_row[32566], 127 * 1024);
    EXPECT_EQ(t.note_row[32567], 128 * 1024) << "one row past the last from here on";
    EXPECT_LE(t.note_row[osc::kHighestPitchIndex], 127 * 1024);

    // kHz rows: 0 below 9.46 Hz, at most row 122.
    EXPECT_EQ(t.khz_row[30], 0);
    EXPECT_GT(t.khz_row[31], 0);
    int32_t highest = 0;
    for (int32_t j = 0; j < osc::kPitchTableSize; ++j) highest = std::max(highest, t.khz_row[j]);
    EXPECT_EQ(highest, 122 * 1024);

    // Window shapes by master frequency: octave steps at 1760, 3520, 7040 Hz.
    const struct {
        int32_t j;
        int32_t shape;
    } thresholds[] = {{5767, 7}, {5768, 8}, {11534, 8}, {11535, 9}, {23068, 9}, {23069, 10}};
    for (const auto& c : thresholds) {
        EXPECT_EQ(t.octave_shape[c.j], c.shape * 1024) << "j = " << c.j;
    }
    EXPECT_EQ(t.octave_shape[0], 0);

    EXPECT_EQ(t.inverse_sine[16384], 0.5f);
    EXPECT_EQ(t.inverse_sine[0], std::numeric_limits<float>::infinity());
    for (int32_t r = 0; r < osc::kWindowShapes; ++r) {
        EXPECT_EQ(t.sync_window[r * 1024 + 0], 0.0f) << "shape " << r << " at the wrap";
        EXPECT_EQ(t.sync_window[r * 1024 + 512], 1.0f) << "shape " << r << " mid-cycle";
    }
    // Shape 8 is cos^2 of the offset from the middle.
    for (int32_t i = 0; i < 1024; i += 37) {
        const double expected = std::pow(std::cos((i / 1024.0 - 0.5) * kPi), 2);
        EXPECT_NEAR(t.sync_window[8 * 1024 + i], expected, 1e-6) << i;
    }
}

TEST(WaveTables, HarmonicCountsFollowTheNotes) {
    EXPECT_EQ(osc::HarmonicCount(0), 2696);
    EXPECT_EQ(osc::HarmonicCount(69), 50);
    EXPECT_EQ(osc::HarmonicCount(124), 2);  // 22050 / 10548.1 Hz
    for (int32_t n = 125; n < 128; ++n) EXPECT_EQ(osc::HarmonicCount(n), 1) << n;
}

TEST(WaveTables, TopRowsAreSinglePartials) {
    SeededDir dir;
    HeldTables held(dir.Path());
    const osc::WaveTables& t = held.t();
    // The parabola rows share row 0's peak: the sum of 1 / k^2 over its harmonics.
    long double peak = 0;
    for (int k = 1; k <= 2696; ++k) peak += 1.0L / (static_cast<long double>(k) * k);
    for (int32_t j = 0; j < 1024; ++j) {
        const double angle = 2.0 * kPi * j / 1024.0;
        const float saw = t.saw[127 * 1024 + j];
        EXPECT_EQ(saw, t.sine[j]) << "the one-harmonic saw is the sine, bit for bit; j = " << j;
        // The angle is accumulated in float from a float 2 pi, so it runs up
        // to 1.6e-5 ahead by the end of the row.
        EXPECT_NEAR(saw, 0.5 * std::sin(angle), 1e-5) << j;
        EXPECT_NEAR(t.parabola[127 * 1024 + j], -0.5 * std::cos(angle) / double(peak), 1e-5)
            << j;
    }
}

// |spectrum| of one 1024-sample row, bins 0 .. 512.
std::vector<double> Magnitudes(const float* row) {
    std::vector<std::complex<double>> a(row, row + 1024);
    // Radix-2 transform.
    for (size_t i = 1, j = 0; i < 1024; ++i) {
        size_t bit = 512;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= 1024; len <<= 1) {
        for (size_t s = 0; s < 1024; s += len) {
            for (size_t m = 0; m < len / 2; ++m) {
                const auto w = std::polar(1.0, -2.0 * kPi * double(m) / double(len));
                const auto u = a[s + m], v = a[s + m + len / 2] * w;
                a[s + m] = u + v;
                a[s + m + len / 2] = u - v;
            }
        }
    }
    std::vector<double> mag(513);
    for (size_t k = 0; k <= 512; ++k) mag[k] = std::abs(a[k]);
    return mag;
}

// Harmonic k of a row of K harmonics, relative to the fundamental: the saw
// has the raised-cosine taper cos^2((k-1) pi/2 / K) / k, the triangle odd
// harmonics of 1/k^2, the parabola every harmonic at 1/k^2; nothing lies
// above K where K fits in the row.
TEST(WaveTables, WaveRowSpectraFollowTheirSeries) {
    SeededDir dir;
    HeldTables held(dir.Path());
    const osc::WaveTables& t = held.t();
    for (int32_t n : {40, 69, 90, 110, 126}) {
        SCOPED_TRACE("note " + std::to_string(n));
        const int32_t harmonics = osc::HarmonicCount(n);
        ASSERT_LT(harmonics, 512);
        const auto saw = Magnitudes(t.saw + n * 1024);
        const auto tri = Magnitudes(t.triangle + n * 1024);
        const auto par = Magnitudes(t.parabola + n * 1024);
        const auto vin = Magnitudes(t.vintage_saw + n * 1024);
        for (int32_t k = 1; k <= 512; ++k) {
            const double x = (k - 1) * (kPi / 2) / harmonics;
            const double taper = k <= harmonics ? std::pow(std::cos(x), 2) / k : 0.0;
            const double inverse_square = k <= harmonics ? 1.0 / (double(k) * k) : 0.0;
            EXPECT_NEAR(saw[k] / saw[1], taper, 2e-5) << "saw, harmonic " << k;
            EXPECT_NEAR(par[k] / par[1], inverse_square, 2e-5) << "parabola, harmonic " << k;
            EXPECT_NEAR(tri[k] / tri[1], k % 2 ? inverse_square : 0.0, 2e-5)
                << "triangle, harmonic " << k;
            if (k > harmonics) {
                EXPECT_LT(vin[k] / vin[1], 2e-5) << "vintage, harmonic " << k;
            }
        }
        // Peaks: 0.5 for saw, triangle (and the parabola's row 0), 0.65 for vintage.
        float peak_saw = 0, peak_tri = 0, peak_vin = 0;
        for (int32_t j = 0; j < 1024; ++j) {
            peak_saw = std::max(peak_saw, std::fabs(t.saw[n * 1024 + j]));
            peak_tri = std::max(peak_tri, std::fabs(t.triangle[n * 1024 + j]));
            peak_vin = std::max(peak_vin, std::fabs(t.vintage_saw[n * 1024 + j]));
        }
        EXPECT_EQ(peak_saw, 0.5f);
        EXPECT_EQ(peak_tri, 0.5f);
        EXPECT_NEAR(peak_vin, 0.65f, 1e-7);
    }
}

// The step's published values, each held to half a unit of its last printed
// digit: the rise, the overshoot and the ringing, and the start of every
// row 0 to 12 (a step that lands on a whole frame reads exactly these).
// Where a value is published twice with different digits, both are held.
TEST(WaveTables, MinBlepHoldsItsPublishedValuesToTheirDigits) {
    const float* step = osc::MinBlepTable();
    const struct {
        int32_t entry;
        double value;
        double half_unit;  // of the last printed digit
        const char* printed_as;
    } anchors[] = {
        {0, -1.3e-9, 0.05e-9, "-1.3e-9; row 0 starts at -0.0000000013"},
        {64, 0.00146, 5e-6, "row 1 start"},
        {128, 0.0862, 5e-5, "passes 0.0862"},
        {128, 0.08621, 5e-6, "row 2 start"},
        {192, 0.6296, 5e-5, "passes 0.6296"},
        {192, 0.62963, 5e-6, "row 3 start"},
        {256, 1.21005, 5e-6, "beside the peak; row 4 start"},
        {261, 1.21398, 5e-6, "the peak"},
        {320, 0.92638, 5e-6, "ringing; row 5 start"},
        {384, 1.00782, 5e-6, "ringing; row 6 start"},
        {448, 1.02009, 5e-6, "row 7 start"},
        {512, 0.96988, 5e-6, "row 8 start"},
        {576, 1.03184, 5e-6, "row 9 start"},
        {640, 0.97016, 5e-6, "row 10 start"},
        {704, 1.02622, 5e-6, "row 11 start"},
        {768, 0.97786, 5e-6, "row 12 start"},
    };
    for (const auto& a : anchors) {
        EXPECT_NEAR(step[a.entry], a.value, a.half_unit)
            << "entry " << a.entry << " (" << a.printed_as << ")";
    }
}

// The shape between and after the published values: one rise through 0.5
// between entries 181 and 182, the peak on entry 261 itself, the settling
// within 2.3e-5 of 1 from row 28 on, exactly 1 from entry 1978 (where the
// hold begins) and a last row of zeros.
TEST(WaveTables, MinBlepRisesPeaksAndSettlesWhereItsShapeSays) {
    const float* step = osc::MinBlepTable();
    for (int32_t i = 0; i <= 181; ++i) EXPECT_LT(step[i], 0.5f) << "still rising at " << i;
    EXPECT_GT(step[182], 0.5f);
    int32_t peak = 0;
    for (int32_t i = 0; i < 2048; ++i) {
        if (step[i] > step[peak]) peak = i;
    }
    EXPECT_EQ(peak, 261);
    for (int32_t i = 1792; i < 2048; ++i) EXPECT_NEAR(step[i], 1.0, 2.3e-5) << i;
    EXPECT_NE(step[1977], 1.0f) << "the hold begins at 1978";
    for (int32_t i = 1978; i < 2048; ++i) EXPECT_EQ(step[i], 1.0f) << i;
    for (int32_t i = 2048; i < osc::kMinBlepSize; ++i) EXPECT_EQ(step[i], 0.0f) << i;
}

// ---- Shared ownership ---------------------------------------------------------

TEST(WaveTables, TablesLiveWhileAnyInstanceHoldsThem) {
    SeededDir dir;
    vxp::SetSystemDirectory(dir.Path());
    std::vector<int32_t> increments(osc::kPitchTableSize);
    ASSERT_TRUE(osc::AcquireTables());
    osc::LoadTables();
    osc::ComputeRateTables(44100.0f, increments.data());
    const float* saw = osc::Tables().saw;
    ASSERT_TRUE(osc::AcquireTables());
    osc::LoadTables();
    EXPECT_EQ(osc::Tables().saw, saw) << "the second open shares them";
    EXPECT_EQ(osc::Tables().ref_count, 2);
    osc::ReleaseTables();
    EXPECT_TRUE(osc::TablesReady()) << "one holder left";
    EXPECT_EQ(osc::Tables().saw, saw);
    osc::ReleaseTables();
    EXPECT_EQ(osc::Tables().saw, nullptr) << "the last release frees them";
    EXPECT_FALSE(osc::TablesReady());
    // A new acquisition allocates and fills them again.
    ASSERT_TRUE(osc::AcquireTables());
    osc::LoadTables();
    osc::ComputeRateTables(44100.0f, increments.data());
    EXPECT_TRUE(osc::TablesReady());
    EXPECT_EQ(osc::Tables().frequency[16384], 440.0f);
    osc::ReleaseTables();
    vxp::SetSystemDirectory("");
}

// Increments follow each instance's own rate: 440 Hz at 5 volts.
TEST(WaveTables, IncrementsAreTheInstancesOwn) {
    SeededDir dir;
    HeldTables at44(dir.Path(), 44100.0f);
    std::vector<int32_t> at48(osc::kPitchTableSize);
    osc::ComputeRateTables(48000.0f, at48.data());
    // lower rounding of single(440 / rate x 2^31), by hand.
    EXPECT_EQ(at44.increments[16384], 21426140);
    EXPECT_EQ(at48[16384], 19685266);
    EXPECT_EQ(at44.increments[16384], 21426140) << "the 48 kHz instance retuned nothing";
}

}  // namespace

namespace {

// ---- The step ring ----------------------------------------------------------------

// InsertStep(A, t) adds A (1 - step(t + k)) to the next 31 frames, the step
// read by linear interpolation at 64 points per frame; positions outside
// [0, 1] are held to it, so no read leaves the table.
TEST(StepRing, InsertStepAddsTheResidualOfABandLimitedStep) {
    const float* step = osc::MinBlepTable();
    osc::StepRing ring;
    ring.InsertStep(2.0f, 0.25f);  // position 16: entries 16 + 64 k, no fraction
    EXPECT_EQ(ring.count, 31);
    std::vector<float> taken;
    for (int k = 0; k < 33; ++k) taken.push_back(ring.Take());
    for (int k = 0; k < 31; ++k) {
        EXPECT_EQ(taken[k], 2.0f * (1.0f - step[16 + 64 * k])) << k;
    }
    EXPECT_EQ(taken[31], 0.0f) << "nothing pending after 31 frames";
    EXPECT_EQ(ring.index, 31) << "moves only while something is pending";

    // A second step 10 frames later adds to the pending entries and
    // overwrites the stale ones; an odd whole position reads one entry lower.
    osc::StepRing a;
    a.InsertStep(1.0f, 0.5f);
    for (int k = 0; k < 10; ++k) a.Take();
    const float pending = a.ring[(a.index + 5) % 32];
    a.InsertStep(-1.0f, 33.0f / 64.0f);  // position 33 reads entry 32
    EXPECT_EQ(a.ring[(a.index + 5) % 32], pending + -1.0f * (1.0f - step[32 + 64 * 5]));
    EXPECT_EQ(a.ring[(a.index + 25) % 32], -1.0f * (1.0f - step[32 + 64 * 25])) << "stale";

    // Interpolation between neighbours.
    osc::StepRing b;
    b.InsertStep(1.0f, 0.1f);  // position 6.4: entry 6, fraction 0.4
    const float g = 0.1f * 64.0f - 6.0f;
    EXPECT_EQ(b.Take(), 1.0f * (1.0f - (step[6] + g * (step[7] - step[6]))));
    // Every frame reads the same pair of neighbours, 64 entries on per frame
    // (the first frames' entries are nearly equal; the later ones are not).
    for (int k = 1; k < 31; ++k) {
        const float e = step[6 + 64 * k] + g * (step[7 + 64 * k] - step[6 + 64 * k]);
        EXPECT_EQ(b.Take(), 1.0f * (1.0f - e)) << k;
    }

    // Out-of-range and NaN positions: held to [0, 1].
    const struct {
        float t;
        float held;
    } held[] = {{-3.0f, 0.0f}, {NAN, 0.0f}, {1.5f, 1.0f}, {INFINITY, 1.0f}, {31.0f, 1.0f}};
    for (const auto& h : held) {
        osc::StepRing r1, r2;
        r1.InsertStep(1.0f, h.t);
        r2.InsertStep(1.0f, h.held);
        for (int k = 0; k < 31; ++k) EXPECT_EQ(r1.Take(), r2.Take()) << h.t << " " << k;
    }
}

// The first entry past the pending ones is stale even when it holds a
// value: it is written over, not added to. Here entry 30 holds the first
// step's last residual when the third step arrives with 21 pending.
TEST(StepRing, InsertStepWritesOverTheFirstStaleEntry) {
    const float* step = osc::MinBlepTable();
    osc::StepRing ring;
    ring.InsertStep(1.0f, 0.0f);  // entries 0 .. 30
    for (int k = 0; k < 31; ++k) ring.Take();
    ring.InsertStep(1.0f, 0.0f);  // entries 31, 0 .. 29
    for (int k = 0; k < 10; ++k) ring.Take();
    ASSERT_EQ(ring.index, 9);
    ASSERT_EQ(ring.count, 21);
    ASSERT_NE(ring.ring[30], 0.0f);
    ring.InsertStep(2.0f, 0.25f);  // position 16
    EXPECT_EQ(ring.ring[30], 2.0f * (1.0f - step[16 + 64 * 21])) << "k = 21, the first stale";
    EXPECT_EQ(ring.ring[29], (1.0f - step[64 * 30]) + 2.0f * (1.0f - step[16 + 64 * 20]))
        << "k = 20, the last pending";
}

// Wherever the ring stands and however many entries are pending, a step
// adds its residual k to the pending entry k, writes it over the stale
// entry k, and leaves the slot before the position (no entry) alone. The
// residuals come from the same step inserted into an empty ring.
TEST(StepRing, InsertStepAddsOrOverwritesAtEveryPositionAndCount) {
    osc::StepRing fresh;
    fresh.InsertStep(-0.75f, 0.3f);
    for (int32_t index = 0; index < 32; ++index) {
        for (int32_t count = 0; count <= 31; ++count) {
            osc::StepRing ring;
            for (int s = 0; s < 32; ++s) ring.ring[s] = 1.0f + 0.25f * s;  // distinct, exact sums
            ring.index = index;
            ring.count = count;
            const osc::StepRing before = ring;
            ring.InsertStep(-0.75f, 0.3f);
            EXPECT_EQ(ring.count, 31);
            EXPECT_EQ(ring.index, index);
            for (int32_t k = 0; k < 31; ++k) {
                const int32_t slot = (index + k) % 32;
                const float expected =
                    k < count ? before.ring[slot] + fresh.ring[k] : fresh.ring[k];
                EXPECT_EQ(ring.ring[slot], expected)
                    << "index " << index << " count " << count << " k " << k;
            }
            EXPECT_EQ(ring.ring[(index + 31) % 32], before.ring[(index + 31) % 32])
                << "index " << index << " count " << count;
        }
    }
}

}  // namespace
