// panel_curve_scale: maps a value through a curve into a range and back; the curve on its own
// against its invariants; its scenarios
// driven through our host's panel side in each of its three echo modes (the
// host reports none of the module's own writes, reports each while the write
// runs, or queues it and reports it after); every scenario ends in the same
// values in all three.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "curve_scale_math.h"
#include "panel_harness.h"

namespace {

using namespace panel_test;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// ---- The curve map ----

TEST(CurveScaleMath, AcceptsBaseAndMultiplyByTheirBounds) {
    struct Case {
        float base, multiply;
        bool accepted;
    } cases[] = {
        {10.0f, 1.0f, true},
        {0.08f, 1.0f, false},  // 0.0799999982 is below the double 0.08
        {0.0800001f, 1.0f, true},
        {0.96f, 1.0f, true},   // 0.959999979
        {0.97f, 1.0f, false},
        {1.0f, 1.0f, false},   // the gap between 0.96 and 1.1
        {1.1f, 1.0f, true},    // 1.10000002
        {1.09f, 1.0f, false},
        {0.05f, 1.0f, false},
        {kNaN, 1.0f, false},
        {10.0f, 0.05f, false},
        {10.0f, -0.05f, false},
        {10.0f, 0.1f, true},   // the single-precision 0.1 is the bound itself
        {10.0f, -0.1f, true},  // -0.100000001 is below the double -0.1
        {10.0f, -0.09999f, false},
        {10.0f, kNaN, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panel::CurveSettingsAccepted(c.base, c.multiply), c.accepted)
            << "base " << c.base << ", multiply " << c.multiply;
}

TEST(CurveScaleMath, EndsMonotonyAndInverseOverSeveralCurves) {
    const panel::CurveSettings curves[] = {
        {10.0f, 1.0f, 0.0f, 0.0f, 10.0f},   // the defaults
        {2.0f, 1.0f, 0.0f, 0.0f, 4.0f},
        {0.5f, 1.0f, 0.0f, -2.0f, 3.0f},    // falling
        {1.5f, -2.0f, 0.0f, -1.0f, 1.0f},   // negative multiply
        {0.2f, 0.1f, 0.0f, 100.0f, 120.0f},
        // (Steeper curves squeeze part of the range into a few single-precision
        // steps of the exponential value, which no inverse can tell apart.)
    };
    for (const panel::CurveSettings& s : curves) {
        SCOPED_TRACE("base " + std::to_string(s.base) + ", range " + std::to_string(s.lo) + ".." +
                     std::to_string(s.hi));
        EXPECT_EQ(panel::CurveExponential(s, s.lo), s.lo);
        EXPECT_EQ(panel::CurveExponential(s, s.hi), s.hi);
        float previous = s.lo;
        for (int i = 0; i <= 200; ++i) {
            const float x = s.lo + (s.hi - s.lo) * float(i) / 200.0f;
            const float y = panel::CurveExponential(s, x);
            EXPECT_GE(y, previous) << x;
            EXPECT_GE(y, s.lo);
            EXPECT_LE(y, s.hi);
            previous = y;
            // The inverse undoes the map; Add cancels out of both.
            const float span = s.hi - s.lo;
            EXPECT_NEAR(panel::CurveLinear(s, y), x, 2e-3 * span) << x;
            EXPECT_NEAR(panel::CurveLinear(s, x), panel::CurveLinear({s.base, s.multiply, 2.5f,
                                                                     s.lo, s.hi}, x),
                        1e-5 * span)
                << x;
            EXPECT_NEAR(y, panel::CurveExponential({s.base, s.multiply, -1.5f, s.lo, s.hi}, x),
                        1e-5 * span)
                << x;
        }
    }
}

TEST(CurveScaleMath, HandComputedPointsAndDegenerateRanges) {
    const panel::CurveSettings base2 = {2.0f, 1.0f, 0.0f, 0.0f, 4.0f};
    const panel::CurveSettings steep_falling = {0.1f, 1.0f, 0.0f, 0.0f, 40.0f};
    const panel::CurveSettings empty = {10.0f, 1.0f, 0.0f, 3.0f, 3.0f};
    struct Case {
        const char* why;
        float got, expected;
    } cases[] = {
        {"(2^3 - 1) * 4 / (2^4 - 1) = 28/15", panel::CurveExponential(base2, 3.0f), 28.0f / 15.0f},
        {"log2(1 + 15 * 2.5 / 4) = log2(10.375)", panel::CurveLinear(base2, 2.5f), 3.3750393f},
        {"clamped input", panel::CurveExponential(base2, 9.0f), 4.0f},
        // 0.1^40 vanishes next to 1: the logarithm of 0 would give +infinity.
        {"steep falling curve at its top", panel::CurveLinear(steep_falling, 40.0f), 40.0f},
        {"empty range gives Min, not 0/0", panel::CurveExponential(empty, 5.0f), 3.0f},
        {"empty range, inverse", panel::CurveLinear(empty, 5.0f), 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxtest::FloatBits(c.got), vxtest::FloatBits(c.expected)) << c.why;
}

// Panel indexes.
enum Curve { C_IN_LIN, C_OUT_EXP, C_BASE, C_MUL, C_ADD, C_MIN, C_MAX, C_IN_EXP, C_OUT_LIN };

const Scenario kScenarios[] = {
    {"curve_defaults", "panel_curve_scale", false,
     {
         // 10 * (10^5 - 1) / (10^10 - 1)
         Set(C_IN_LIN, 5.0), Expect(C_OUT_EXP, 9.9999001e-05f), Expect(C_IN_LIN, 5.0f),
         Set(C_IN_LIN, 10.0), Expect(C_OUT_EXP, 10.0f),
         Set(C_IN_LIN, 0.0), Expect(C_OUT_EXP, 0.0f),
         Set(C_IN_LIN, 12.0), Expect(C_OUT_EXP, 10.0f),  // clamped to Max
         // The other pair runs the same map; each writes only its target.
         Set(C_OUT_LIN, 7.5), Expect(C_IN_EXP, 0.031622775f), Expect(C_OUT_EXP, 10.0f),
     }},
    {"curve_base_two_both_directions", "panel_curve_scale", false,
     {
         Set(C_BASE, 2.0), Set(C_MAX, 4.0),
         Set(C_IN_LIN, 3.0), Expect(C_OUT_EXP, 28.0f / 15.0f),
         Set(C_IN_EXP, 2.5), Expect(C_OUT_LIN, 3.3750393f),  // log2(1 + 15 * 2.5 / 4)
         Set(C_OUT_LIN, 1.0), Expect(C_IN_EXP, 0.26666668f),  // (2 - 1) * 4 / 15
     }},
    {"curve_falling_base", "panel_curve_scale", false,
     {
         // (0.5 - 1) * 2 / (0.25 - 1) = 4/3
         Set(C_BASE, 0.5), Set(C_MAX, 2.0), Set(C_IN_LIN, 1.0), Expect(C_OUT_EXP, 4.0f / 3.0f),
     }},
    {"curve_refused_settings_write_nothing", "panel_curve_scale", false,
     {
         Set(C_IN_LIN, 5.0), Expect(C_OUT_EXP, 9.9999001e-05f),
         Set(C_BASE, 1.0), Set(C_IN_LIN, 7.5), Expect(C_OUT_EXP, 9.9999001e-05f),
         Set(C_BASE, 0.05), Set(C_IN_LIN, 2.5), Expect(C_OUT_EXP, 9.9999001e-05f),
         Set(C_BASE, 0.08), Set(C_IN_LIN, 7.5), Expect(C_OUT_EXP, 9.9999001e-05f),
         Set(C_BASE, 10.0), Set(C_MUL, 0.05), Set(C_IN_LIN, 2.5), Expect(C_OUT_EXP, 9.9999001e-05f),
         Set(C_MUL, 1.0), Set(C_IN_LIN, 7.5), Expect(C_OUT_EXP, 0.031622775f),
     }},
    {"curve_empty_range_and_steep_curve_stay_in_range", "panel_curve_scale", false,
     {
         Set(C_MIN, 3.0), Set(C_MAX, 3.0), Set(C_IN_LIN, 5.0), Expect(C_OUT_EXP, 3.0f),
         Set(C_MIN, 0.0), Set(C_MAX, 40.0), Set(C_BASE, 0.1),
         Set(C_OUT_EXP, 40.0), Expect(C_IN_LIN, 40.0f),
     }},
    // A NaN is not above Min, so it is clamped to Min like a value below it;
    // the infinities go to the bound on their side. Every direction writes
    // a value inside [Min, Max], never a NaN.
    {"curve_nan_and_infinities_are_clamped", "panel_curve_scale", false,
     {
         Set(C_IN_LIN, 5.0), Expect(C_OUT_EXP, 9.9999001e-05f),
         Set(C_IN_LIN, kNaN), Expect(C_OUT_EXP, 0.0f),
         Set(C_IN_LIN, kInf), Expect(C_OUT_EXP, 10.0f),
         Set(C_IN_LIN, -kInf), Expect(C_OUT_EXP, 0.0f),
         Set(C_OUT_LIN, 7.5), Expect(C_IN_EXP, 0.031622775f),
         Set(C_OUT_LIN, kNaN), Expect(C_IN_EXP, 0.0f),
         Set(C_OUT_LIN, kInf), Expect(C_IN_EXP, 10.0f),
         // The inverse map: log10(1 + (10^10 - 1) / 4) = 9.3979400
         Set(C_IN_EXP, 2.5), Expect(C_OUT_LIN, 9.39794f),
         Set(C_IN_EXP, kNaN), Expect(C_OUT_LIN, 0.0f),
         Set(C_IN_EXP, kInf), Expect(C_OUT_LIN, 10.0f),
         Set(C_IN_EXP, -kInf), Expect(C_OUT_LIN, 0.0f),
         Set(C_OUT_EXP, 2.5), Expect(C_IN_LIN, 9.39794f),
         Set(C_OUT_EXP, kNaN), Expect(C_IN_LIN, 0.0f),
         Set(C_OUT_EXP, kInf), Expect(C_IN_LIN, 10.0f),
     }},
};

class CurveScaleScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(CurveScaleScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, CurveScaleScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
