// The ladder filter's arithmetic on its own: the stage gain against the
// function it approximates and its defining fraction, the coefficients
// against the printed and theoretical values, the refresh schedule, single
// ladder steps computed by hand, the DC gain of the linear ladder, and the
// ten mode mixes on values whose every mix differs.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ladder_math.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 44100.0f;

TEST(LadderMath, TanhGainIsItsFractionOfVSquared) {
    // (a (a + 105) + 945) / (a (15 a + 420) + 945) with a = v^2, each a
    // fraction worked out by hand, exact in double, rounded once to float.
    const struct {
        float v;
        double fraction;
    } cases[] = {
        {0.0f, 945.0 / 945.0},
        {1.0f, 1051.0 / 1380.0},   // a = 1
        {-1.0f, 1051.0 / 1380.0},  // even in v
        {2.0f, 1381.0 / 2865.0},   // a = 4: (4 * 109 + 945) / (4 * 480 + 945)
        {0.5f, 971.3125 / 1050.9375},  // a = 1/4
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ladder::TanhGain(c.v), float(c.fraction)) << "v = " << c.v;
    }
}

TEST(LadderMath, TanhGainFollowsTanhOverV) {
    // The fraction is the (7, 6) Pade approximant of tanh(v) / v: within
    // 5e-8 of it up to |v| = 1 (plus the float rounding), and towards 1/15
    // for large |v|.
    for (float v : {1e-3f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, -0.3f}) {
        const double exact = std::tanh(double(v)) / double(v);
        EXPECT_NEAR(ladder::TanhGain(v), exact, 5e-8 + exact * 0x1p-24) << "v = " << v;
    }
    EXPECT_NEAR(ladder::TanhGain(1e4f) * 15.0, 1.0, 1e-6);
    EXPECT_NEAR(ladder::TanhGain(-1e4f) * 15.0, 1.0, 1e-6);
}

TEST(LadderMath, ResonanceFactorPerModeAndItsFloor) {
    // 4.2 per 10 volts, a tenth of that in band-reject mode; 0.5 gives 2.1
    // and 0.21 (halving a float is exact). At or below 0, and NaN, give 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float q;
        int16_t mode;
        float r;
    } cases[] = {
        {0.5f, ladder::LP24, 2.1f},  {0.5f, ladder::BR, 0.21f},  {0.5f, ladder::PEAK, 2.1f},
        {0.5f, ladder::BYPASS, 2.1f}, {1.0f, ladder::LP6, 4.2f},  {1.0f, ladder::BR, 0.42f},
        {0.0f, ladder::LP24, 0.0f},  {-0.5f, ladder::LP24, 0.0f}, {-0.5f, ladder::BR, 0.0f},
        {nan, ladder::LP24, 0.0f},   {nan, ladder::BR, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ladder::ResonanceFactor(c.q, c.mode), c.r) << "q " << c.q << ", mode " << c.mode;
    }
}

TEST(LadderMath, CutoffGainIsThePrewarpedTangent) {
    // g = tan(pi 13.75 2^(10 f) / rate): 13.75 Hz at 0 V, 440 Hz at 5 V.
    // The float pi and the float argument each add a relative error of
    // about 3e-8.
    const double k = ladder::ZeroVoltArgument(kRate);
    EXPECT_NEAR(k, 13.75 * kPi / 44100.0, 1e-7 * k);
    const struct {
        float f;
        double hz;
    } cases[] = {{0.0f, 13.75}, {0.5f, 440.0}, {0.3f, 110.0}, {0.8f, 3520.0}, {-0.1f, 6.875}};
    for (const auto& c : cases) {
        const double g = std::tan(kPi * c.hz / 44100.0);
        EXPECT_NEAR(ladder::CutoffGain(c.f, k), g, 2e-7 * g) << "f = " << c.f;
    }
}

TEST(LadderMath, CutoffGainHeldAtItsLimit) {
    // Above a warped argument of 1.57 the gain stays at tan(1.57),
    // 1255.7656 as a float. The argument is a float: the last one below
    // 1.57 still takes its own tangent, the first above it the limit. With
    // a zero-volt argument w and f = 0 the warped argument is w itself.
    const float above = 1.57f;  // 1.5700000524...
    const float below = std::nextafter(above, 0.0f);
    ASSERT_GT(double(above), 1.57);
    ASSERT_LT(double(below), 1.57);
    const float limit = ladder::CutoffGain(0.0f, double(above));
    EXPECT_NEAR(limit, 1255.7656, 5e-5);
    EXPECT_EQ(ladder::CutoffGain(0.0f, double(below)), float(std::tan(double(below))));
    EXPECT_LT(ladder::CutoffGain(0.0f, double(below)), limit);

    // The same limit for any "f" above it, and for an infinite one; an "f"
    // of minus infinity closes the filter.
    const double k = ladder::ZeroVoltArgument(kRate);
    const float inf = std::numeric_limits<float>::infinity();
    for (float f : {1.07f, 1.5f, 3.0f, inf}) EXPECT_EQ(ladder::CutoffGain(f, k), limit) << f;
    EXPECT_EQ(ladder::CutoffGain(-inf, k), 0.0f);
}

// ---- Refresh schedule ---------------------------------------------------------------

// The coefficients after each sample of a run of "f" samples.
std::vector<float> GainsAfterEachSample(const std::vector<float>& f, uint16_t update) {
    ladder::Coefficients c;
    c.Reset(kRate);
    std::vector<float> gains;
    for (float v : f) {
        c.Count(v, 0.0f, ladder::LP24, update);
        gains.push_back(c.g);
    }
    return gains;
}

TEST(LadderMath, RefreshPointsComeEveryUpdateSamplesFromTheFirst) {
    // A different "f" on every sample: sample i carries the gain of the
    // last refresh point, the largest multiple of the update at or below i.
    const double k = ladder::ZeroVoltArgument(kRate);
    std::vector<float> f;
    for (int i = 0; i < 40; ++i) f.push_back(0.3f + 0.01f * float(i));
    for (uint16_t update : {1, 2, 3, 4, 6, 8, 12, 16}) {
        const std::vector<float> gains = GainsAfterEachSample(f, update);
        for (size_t i = 0; i < f.size(); ++i) {
            const size_t point = i / update * update;
            EXPECT_EQ(gains[i], ladder::CutoffGain(f[point], k))
                << "update " << update << ", sample " << i;
        }
    }
}

TEST(LadderMath, AnUpdateOfZeroWaitsAFullTurnOfTheCountdown) {
    // The countdown reloads with 0 and wraps: the next refresh point is
    // 65536 samples after the first.
    ladder::Coefficients c;
    c.Reset(kRate);
    c.Count(0.5f, 0.5f, ladder::LP24, 0);
    const float first = c.g;
    for (int i = 1; i < 65536; ++i) c.Count(0.6f, 0.5f, ladder::LP24, 0);
    EXPECT_EQ(c.g, first) << "refreshed before 65536 samples";
    c.Count(0.6f, 0.5f, ladder::LP24, 0);
    EXPECT_EQ(c.g, ladder::CutoffGain(0.6f, c.k));
}

TEST(LadderMath, OnlyAChangedSampleOrAModeChangeRecomputes) {
    ladder::Coefficients c;
    c.Reset(kRate);
    EXPECT_EQ(c.countdown, 0);
    EXPECT_EQ(c.last_f, ladder::kRecompute);
    EXPECT_EQ(c.last_q, ladder::kRecompute);
    c.Count(0.5f, 0.5f, ladder::LP24, 2);  // refresh points: samples 0, 2, 4 ...
    EXPECT_EQ(c.r, 2.1f);

    // A mode change alone leaves r as it is: the same "q" is not looked at
    // again, even at a refresh point.
    c.Count(0.5f, 0.5f, ladder::BR, 2);
    c.Count(0.5f, 0.5f, ladder::BR, 2);
    EXPECT_EQ(c.r, 2.1f);

    // Marked as changed, r follows the band-reject scale at the next
    // refresh point, not before it.
    c.ModeChanged();
    c.Count(0.5f, 0.5f, ladder::BR, 2);
    EXPECT_EQ(c.r, 2.1f) << "between refresh points";
    c.Count(0.5f, 0.5f, ladder::BR, 2);
    EXPECT_EQ(c.r, 0.21f);

    // The same "f" keeps its gain even where a recomputation would now give
    // another (a different zero-volt argument); a new "f" takes it.
    const float g = c.g;
    c.k *= 2.0;
    c.Count(0.5f, 0.5f, ladder::BR, 2);
    c.Count(0.5f, 0.5f, ladder::BR, 2);
    EXPECT_EQ(c.g, g);
    c.Count(0.5f, 0.5f, ladder::BR, 2);
    c.Count(0.6f, 0.5f, ladder::BR, 2);
    EXPECT_EQ(c.g, ladder::CutoffGain(0.6f, c.k));
    EXPECT_NE(c.g, g);
}

// ---- One ladder step ----------------------------------------------------------------

TEST(LadderMath, AStepFromRestWithoutFeedbackByHand) {
    // g = 1, r = 0, x = 2 from rest: h = 1, t0 = T(1) = 1051/1380, the other
    // stage gains T(0) = 1, every G = 1/2 and F3..F1 = 1/2, 1/4, 1/8, so
    // F0 = t0/16 and y3 = 2 F0 = t0/8; u = 2 t0, and each stage halves. The
    // states take (input - output) * 2g. Powers of two scale exactly.
    const float t0 = float(1051.0 / 1380.0);
    ladder::Chain c;
    const ladder::Stages o = c.Step(2.0f, 1.0f, 0.0f);
    EXPECT_EQ(o.u, 2 * t0);
    EXPECT_EQ(o.y0, t0);
    EXPECT_EQ(o.y1, t0 / 2);
    EXPECT_EQ(o.y2, t0 / 4);
    EXPECT_EQ(o.y3, t0 / 8);
    const float states[] = {2 * t0, t0, t0 / 2, t0 / 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.s[i], states[i]) << "s" << i;
    EXPECT_EQ(c.prev, 2.0f);
}

TEST(LadderMath, AStepSolvesTheFeedbackLoop) {
    // g = 1, r = 1 and an input small enough that every stage gain is 1.0f
    // (T(v) is about 1 - v^2 / 3). Linear, the loop gives y3 = x / 17 with
    // x = 17 * 2^-20: y3 = 2^-20, u = x - y3 = 2^-16, and each stage halves
    // so that the fourth stage gives back y3. The states take (input -
    // output) * 2; s3 = (y2 - y3) * 2.
    ladder::Chain c;
    const ladder::Stages o = c.Step(17.0f * 0x1p-20f, 1.0f, 1.0f);
    EXPECT_EQ(o.y3, 0x1p-20f);
    EXPECT_EQ(o.u, 0x1p-16f);
    EXPECT_EQ(o.y0, 0x1p-17f);
    EXPECT_EQ(o.y1, 0x1p-18f);
    EXPECT_EQ(o.y2, 0x1p-19f);
    const float states[] = {0x1p-16f, 0x1p-17f, 0x1p-18f, 0x1p-19f};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.s[i], states[i]) << "s" << i;

    // Next step from these states with x = 0: h = x / 2 is the only drive
    // of t0, then 2^-20 * 17 / 2, and r s3 comes off it; again far below
    // where T leaves 1. Linear: G = 1/2, so y3 = (s3/2 + s2/4 + s1/8 +
    // s0/16) / (1 + 1/16) = (4 * 2^-20) * 16/17; only its float rounding
    // remains, checked against the exact quotient.
    const ladder::Stages p = c.Step(0.0f, 1.0f, 1.0f);
    EXPECT_EQ(p.y3, float(64.0 / 17.0 * 0x1p-20));
    EXPECT_EQ(p.u, float(0.0 - double(p.y3)));
}

TEST(LadderMath, DcGainOfTheFourStagesIsOneOverOnePlusR) {
    // Linear at DC each stage passes its input and u = x - r u: every
    // low-pass output settles at x / (1 + r).
    const float x = 1e-4f;
    const float g = ladder::CutoffGain(0.5f, ladder::ZeroVoltArgument(kRate));
    for (float r : {0.0f, 1.05f, 2.1f, 3.36f}) {
        ladder::Chain c;
        ladder::Stages o{};
        for (int i = 0; i < 20000; ++i) o = c.Step(x, g, r);
        const double expected = 1.0 / (1.0 + double(r));
        for (float y : {o.y0, o.y1, o.y2, o.y3}) EXPECT_NEAR(y / x, expected, 1e-5) << "r " << r;
    }
}

// ---- Mode mixes ----------------------------------------------------------------------

TEST(LadderMath, EveryModeMixesItsOwnValues) {
    // Stage outputs u = 1, y0..y3 = 2, 4, 8, 16, updated states 3, 5, 7, 11,
    // x = 512, r = 1/2: every mix gives a different number, worked by hand.
    // Mono's hp, br and peak mix the states; stereo's the stage outputs.
    const ladder::Stages o{1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
    ladder::Chain c;
    c.s[0] = 3.0f;
    c.s[1] = 5.0f;
    c.s[2] = 7.0f;
    c.s[3] = 11.0f;
    const float x = 512.0f;
    const float r = 0.5f;
    const struct {
        int16_t mode;
        float mono;
        float stereo;
        const char* why;
    } cases[] = {
        {ladder::BYPASS, 512, 512, "x"},
        {ladder::LP6, 2, 2, "y0"},
        {ladder::LP12, 4, 4, "y1"},
        {ladder::LP18, 8, 8, "y2"},
        {ladder::LP24, 16, 16, "y3"},
        {ladder::BP12, -6, -6, "s1 - s3 in both"},
        {ladder::HP6, -15, -15, "u - y3"},
        {ladder::HP, 2, 1, "1 + 11 - 4 (3 + 7) + 6 * 5; 1 + 16 - 4 (2 + 8) + 6 * 4"},
        {ladder::BR, -265, -271, "1 - 256 - 40 + 30; 1 - 256 - 40 + 24"},
        {ladder::PEAK, 2.5f, 2, "1 + 3 / 2; 1 + 2 / 2"},
        {10, 512, 512, "outside the list: x"},
        {-1, 512, 512, "outside the list: x"},
    };
    for (const auto& m : cases) {
        EXPECT_EQ(ladder::MonoOutput(m.mode, x, r, o, c), m.mono) << m.why;
        EXPECT_EQ(ladder::StereoOutput(m.mode, x, r, o, c), m.stereo) << m.why;
    }
}

// ---- What modes 7 to 9 give a listener ----------------------------------------------

// The response of a mode's mix to a sine of hz at 44100 Hz, without resonance
// and small enough that every stage gain is 1.0f: the output's component at
// hz over the input's amplitude, once the start has died away (a whole
// number of periods, so that no other frequency leaks in).
std::complex<double> Response(int16_t mode, bool stereo, float g, int hz) {
    const double w = 2.0 * kPi * hz / 44100.0;
    const double amplitude = 1e-4;
    const int settle = 4410;
    const int measured = 44100;
    ladder::Chain c;
    std::complex<double> sum = 0.0;
    for (int n = 0; n < settle + measured; ++n) {
        const float x = float(amplitude * std::sin(w * n));
        const ladder::Stages o = c.Step(x, g, 0.0f);
        const float y = stereo ? ladder::StereoOutput(mode, x, 0.0f, o, c)
                               : ladder::MonoOutput(mode, x, 0.0f, o, c);
        if (n >= settle) sum += double(y) * std::polar(1.0, -w * n);
    }
    return sum * (2.0 / measured / amplitude);
}

TEST(LadderMath, HighModesMixAsTheirLinearTheorySays) {
    // Linear and without resonance, u = x and each stage is the bilinear
    // one-pole low-pass L = g (1 + z^-1) / ((1 + g) - (1 - g) z^-1). Stereo
    // mixes the stage outputs L^k: its hp is (1 - L)^4, its br
    // (1 - L)^4 - L^4, which vanishes at the cutoff. Mono mixes the updated
    // states s' = 2 y - s, that is A y with A = 2 / (1 + z^-1): its hp is
    // 1 + A ((1 - L)^4 - 1), tan(w / 2) far below the cutoff (6 dB per
    // octave), its br 1 + A ((1 - L)^4 - L^4 - 1), g at the cutoff.
    const double fc = 1000.0;
    const float g = float(std::tan(kPi * fc / 44100.0));
    const auto theory = [g](int16_t mode, bool stereo, int hz) {
        const std::complex<double> zi = std::polar(1.0, -2.0 * kPi * hz / 44100.0);
        const double gd = g;
        const std::complex<double> L = gd * (1.0 + zi) / ((1.0 + gd) - (1.0 - gd) * zi);
        const std::complex<double> A = 2.0 / (1.0 + zi);
        const std::complex<double> mix =
            mode == ladder::HP ? std::pow(1.0 - L, 4) : std::pow(1.0 - L, 4) - std::pow(L, 4);
        return stereo ? mix : 1.0 + A * (mix - 1.0);
    };
    for (int16_t mode : {ladder::HP, ladder::BR}) {
        for (bool stereo : {false, true}) {
            for (int hz : {50, 250, 1000, 4000, 16000}) {
                const double expected = std::abs(theory(mode, stereo, hz));
                EXPECT_NEAR(std::abs(Response(mode, stereo, g, hz)), expected, 1e-4 * expected + 1e-6)
                    << "mode " << mode << (stereo ? " stereo " : " mono ") << hz << " Hz";
            }
        }
    }
    // What that means to a listener: below the cutoff stereo's hp falls
    // 24 dB per octave, mono's 6 dB; at the cutoff stereo's notch is deep,
    // mono's only g (-23 dB).
    const auto db = [g](int16_t mode, bool stereo, int hz) {
        return 20.0 * std::log10(std::abs(Response(mode, stereo, g, hz)));
    };
    EXPECT_NEAR(db(ladder::HP, true, 100) - db(ladder::HP, true, 50), 24.0, 0.5);
    EXPECT_NEAR(db(ladder::HP, false, 100) - db(ladder::HP, false, 50), 6.0, 0.5);
    EXPECT_LT(db(ladder::BR, true, 1000), -100.0);
    EXPECT_NEAR(db(ladder::BR, false, 1000), 20.0 * std::log10(g), 0.01);
}

}  // namespace
