// The filter's coefficient math on its own: approximations against the
// functions they approximate (with the Taylor remainder as the tolerance),
// hand-computed values, and the stability region of the recursion.
#include <gtest/gtest.h>

#include <cmath>

#include "svf_math.h"
#include "svf_theory.h"

namespace {

using svf_theory::TaylorRelativeBound;

constexpr double kLn2 = 0.69314718055994531;

TEST(SvfMath, ExpPolyIs120TimesTaylor) {
    // Hand values: P(0) = 120, P(1) = 120 + 120 + 60 + 20 + 5 + 1, P(-1) = 44.
    EXPECT_EQ(svf::exp_poly(0.0f), 120.0f);
    EXPECT_EQ(svf::exp_poly(1.0f), 326.0f);
    EXPECT_EQ(svf::exp_poly(-1.0f), 44.0f);
    EXPECT_EQ(svf::exp_poly(4.0f), 5144.0f);
}

TEST(SvfMath, ExpApproxWithinTaylorRemainderAroundEachCentre) {
    // The three centres are 1, 3.5 and 6; the range switches at 2.5 and 5.
    const struct {
        float x;
        double centre;
    } cases[] = {{0.0f, 1.0}, {0.5f, 1.0}, {1.0f, 1.0}, {2.0f, 1.0}, {2.49f, 1.0},
                 {2.5f, 3.5}, {3.0f, 3.5}, {3.5f, 3.5}, {4.99f, 3.5}, {5.0f, 6.0},
                 {6.0f, 6.0}, {7.0f, 6.0}, {8.0f, 6.0}, {10.0f, 6.0}};
    for (const auto& c : cases) {
        const double exact = std::exp(double(c.x));
        const double bound = TaylorRelativeBound(c.x - c.centre);
        EXPECT_NEAR(svf::exp_approx(c.x) / exact, 1.0, bound) << "x = " << c.x;
    }
}

TEST(SvfMath, OctaveScaleFollowsOneVoltPerOctave) {
    // 440 * 2^(V - 5), approximated around 1, 5 and 8 volts with switches above
    // 7.5 and below 3.5 volts: the error is the Taylor remainder at
    // t = (V - centre) ln 2.
    const struct {
        float volts;
        double centre;
    } cases[] = {{-2.0f, 1.0}, {0.0f, 1.0}, {1.0f, 1.0}, {2.0f, 1.0}, {3.49f, 1.0},
                 {3.5f, 5.0},  {4.0f, 5.0}, {5.0f, 5.0}, {6.0f, 5.0}, {7.5f, 5.0},
                 {7.51f, 8.0}, {8.0f, 8.0}, {9.0f, 8.0}, {10.0f, 8.0}};
    for (const auto& c : cases) {
        const double nominal = 440.0 * std::exp2(double(c.volts) - 5.0);
        const double bound = TaylorRelativeBound((c.volts - c.centre) * kLn2);
        EXPECT_NEAR(svf::octave_to_hz(c.volts / 10.0f) / nominal, 1.0, bound)
            << "volts = " << c.volts;
    }
}

TEST(SvfMath, OctaveScaleKnownPoints) {
    const struct {
        float sample;
        double hz;
        double tolerance;
        const char* why;
    } cases[] = {
        {0.5f, 440.0, 1e-3, "centre of the middle range"},
        {0.8f, 3520.0, 1e-2, "centre of the upper range"},
        {0.1f, 27.5, 1e-4, "centre of the lower range"},
        {0.0f, 13.746, 1e-3, "0 V: 27.5 * P(-ln 2) / 120"},
        {0.35f, 154.89, 5e-3, "3.5 V belongs to the middle range"},
        {std::nextafter(0.35f, 0.0f), 154.20, 5e-3, "just below 3.5 V: lower range"},
        {0.75f, 2467.28, 5e-2, "7.5 V belongs to the middle range"},
        {std::nextafter(0.75f, 1.0f), 2489.01, 5e-2, "just above 7.5 V: upper range"},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(svf::octave_to_hz(c.sample), c.hz, c.tolerance) << c.why;
    }
}

TEST(SvfMath, OctaveScaleNeverFallsBelowTheFloor) {
    // The lowest range's polynomial crosses zero near -2.146 V; below it the
    // cutoff holds at 0.1 Hz, and above the crossing it is untouched.
    EXPECT_GT(svf::octave_to_hz(-0.2f), 0.9f);  // about 1.06 Hz at -2 V
    for (float volts = -10.0f; volts <= 10.0f; volts += 0.01f) {
        EXPECT_GE(svf::octave_to_hz(volts / 10.0f), 0.1f) << "volts = " << volts;
    }
    EXPECT_EQ(svf::octave_to_hz(-0.3f), 0.1f);
    EXPECT_EQ(svf::octave_to_hz(-1.0f), 0.1f);
}

TEST(SvfMath, OctaveScaleRisesWithPitchInsideEachRange) {
    const float ranges[][2] = {{-2.14f, 3.49f}, {3.5f, 7.5f}, {7.51f, 10.0f}};
    for (const auto& r : ranges) {
        float previous = svf::octave_to_hz(r[0] / 10.0f);
        for (float volts = r[0] + 0.01f; volts <= r[1]; volts += 0.01f) {
            const float hz = svf::octave_to_hz(volts / 10.0f);
            EXPECT_GT(hz, previous) << "volts = " << volts;
            previous = hz;
        }
    }
}

TEST(SvfMath, KhzScaleIsThousandHzPerVoltWithFloor) {
    const struct {
        float sample;
        float hz;
    } cases[] = {{0.1f, 1000.0f}, {0.5f, 5000.0f}, {1.0f, 10000.0f}, {0.00002f, 0.2f},
                 {0.0f, 0.1f},    {-0.5f, 0.1f},   {0.000001f, 0.1f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(svf::khz_to_hz(c.sample), c.hz) << "sample = " << c.sample;
    }
}

TEST(SvfMath, DampingInQModeIsOneOverQ) {
    const struct {
        float sample;
        float q;
        const char* why;
    } cases[] = {
        {0.1f, 1.0f, "1 V: Q = 1"},
        {0.5f, 0.2f, "5 V: Q = 5"},
        {1.0f, 0.1f, "10 V: Q = 10"},
        {0.001f, 100.0f, "0.01 V: Q = 0.01, the smallest Q taken as given"},
        {std::nextafter(0.001f, 0.0f), 999.99994f, "below 0.01 V: Q = 0.001"},
        {0.0f, 999.99994f, "0 V"},
        {-1.0f, 999.99994f, "negative volts"},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(svf::damping_from_q(c.sample), c.q) << c.why;
}

TEST(SvfMath, DampingInLevelModeRisesFourDbPerVolt) {
    // Nominally 1/Q = 10^(0.15 - V/5). Where u = -ln 10 (2v - 0.15) is above
    // 0, e^u comes from the approximation directly; otherwise as
    // e^(u + 10) e^-10. Either way its error is the Taylor remainder at the
    // distance from the centre used.
    const auto centre = [](double x) { return x < 2.5 ? 1.0 : x < 5.0 ? 3.5 : 6.0; };
    for (float volts = -10.0f; volts < 15.0f; volts += 0.25f) {
        const float sample = volts / 10.0f;
        const double nominal = std::pow(10.0, 0.15 - volts / 5.0);
        const double u = -std::log(10.0) * (2.0 * sample - 0.15);
        const double x = u > 0 ? u : u + 10.0;
        const double bound = TaylorRelativeBound(x - centre(x)) + 1e-5;
        EXPECT_NEAR(svf::damping_from_level(sample) / nominal, 1.0, bound) << "volts = " << volts;
    }
}

TEST(SvfMath, DampingInLevelModeKnownPoints) {
    const struct {
        float sample;
        float q;
        float tolerance;
        const char* why;
    } cases[] = {
        {0.075f, 0.78513f, 1e-5f, "u = 0 takes the shifted branch: P(4) e^6 / 120 * e^-10"},
        {std::nextafter(0.075f, 0.0f), 0.99670f, 1e-5f,
         "u just above 0: e P(-1) / 120 = 44 e / 120"},
        {0.0f, 1.41254f, 5e-4f, "0 V: 1/Q = 10^0.15, Q at -3 dB"},
        {1.5f, 0.001412539f, 0.0f, "15 V: the floor"},
        {2.0f, 0.001412539f, 0.0f, "beyond 15 V: the floor"},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(svf::damping_from_level(c.sample), c.q, c.tolerance) << c.why;
    }
}

TEST(SvfMath, FrequencyLimitKnownValues) {
    // q = 1: 1.4 / 1.4 = 1 and (sqrt(9) - 1) / 2 = 1.
    EXPECT_EQ(svf::frequency_limit(1.0f), 1.0f);
    // q = 1000 (Q = 0.001): 1.4 / 1000.4, the smaller of the two.
    EXPECT_NEAR(svf::frequency_limit(999.99994f), 0.0013994, 1e-7);
    EXPECT_NEAR(svf::frequency_limit(999.99994f), 1.4 / 1000.4, 1e-8);
    // q = 0.1: 1.4 / 0.5 = 2.8 against (sqrt(8.01) - 0.1) / 2 = 1.3651.
    EXPECT_NEAR(svf::frequency_limit(0.1f), 1.365097, 1e-6);
}

TEST(SvfMath, FrequencyLimitKeepsTheRecursionStable) {
    // With f at the limit both poles of the recursion lie inside the unit
    // circle, for every damping the two resonance scales can produce.
    for (double q = 0.0014; q < 1000.0; q *= 1.1) {
        const double f = svf::frequency_limit(float(q));
        ASSERT_GT(f, 0.0);
        const auto poles = svf_theory::Poles(svf_theory::FromCoefficients(f, q));
        EXPECT_LT(std::abs(poles.first), 1.0) << "q = " << q;
        EXPECT_LT(std::abs(poles.second), 1.0) << "q = " << q;
    }
}

TEST(SvfMath, FrequencyCoefficientAtFiveVolts) {
    // 440 Hz at 44100 Hz: 2 pi 440 / 44100.
    const float w0 = 6.2831855f / 44100.0f;
    EXPECT_NEAR(svf::octave_to_hz(0.5f) * w0, 0.062689, 1e-6);
    EXPECT_NEAR(svf::octave_to_hz(0.5f) * w0, 2.0 * M_PI * 440.0 / 44100.0, 1e-6);
}

}  // namespace

TEST(SvfMath, SettledMeansEveryOutputNearWhereAStaticInputLeavesIt) {
    // A ring within kSettled on every output for a block holds at most about
    // sqrt 2 times that (low-pass and band-pass in quadrature): the held
    // sample and any later one then differ by less than 1e-6.
    EXPECT_LT((1.0 + std::sqrt(2.0)) * svf::kSettled, 1e-6);
    const float x = 0.25f, in = 2e-7f, out = 1e-6f;
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* why;
        float x, low, high, band, reject;
        bool settled;
    } cases[] = {
        {"at the fixed point", x, x, 0.0f, 0.0f, x, true},
        {"each just inside", x, x + in, -in, in, x - in, true},
        {"negative zeros", -0.0f, 0.0f, -0.0f, -0.0f, 0.0f, true},
        {"low-pass away", x, x + out, 0.0f, 0.0f, x, false},
        {"high-pass away", x, x, -out, 0.0f, x, false},
        {"band-pass away", x, x, 0.0f, out, x, false},
        {"band-reject away", x, x, 0.0f, 0.0f, x - out, false},
        {"low-pass at 0 for a signal of 0.25", x, 0.0f, 0.0f, 0.0f, x, false},
        {"low-pass exactly at the bound", 0.0f, svf::kSettled, 0.0f, 0.0f, 0.0f, false},
        {"high-pass exactly at the bound", 0.0f, 0.0f, -svf::kSettled, 0.0f, 0.0f, false},
        {"band-pass exactly at the bound", 0.0f, 0.0f, 0.0f, svf::kSettled, 0.0f, false},
        {"band-reject exactly at the bound", 0.0f, 0.0f, 0.0f, 0.0f, -svf::kSettled, false},
        {"a NaN state", x, nan, 0.0f, 0.0f, x, false},
        {"a NaN high-pass", x, x, nan, 0.0f, x, false},
        {"an infinite band", x, x, 0.0f, inf, x, false},
        {"an infinite signal followed exactly", inf, inf, 0.0f, 0.0f, inf, false},
        {"a NaN signal", nan, x, 0.0f, 0.0f, x, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(svf::settled(c.x, c.low, c.high, c.band, c.reject), c.settled) << c.why;
}
