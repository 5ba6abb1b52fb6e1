// panel_pitch_volts, panel_time_volts and panel_curve_scale: their
// conversions on their own against theory (1 volt per octave with 440 Hz at
// 5 V, round trips, the curve's invariants), and each module's scenarios
// through our host in its three echo modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "curve_scale_math.h"
#include "panel_harness.h"
#include "volt_scales.h"

namespace {

using namespace panel_test;

// NaN compares unequal to everything, itself included, so a plain float equality check could not
// confirm a NaN result. The value serves as an input that must not leak through the conversions
// into the target.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The curve scenarios also use it negated, so one constant covers both ends.
const float kInf = std::numeric_limits<float>::infinity();

// ---- The volt scales against theory ----

TEST(VoltScales, OneVoltPerOctaveFromTheory) {
    // MIDI note n is 440 * 2^((n - 69) / 12) Hz and 5 + (n - 69) / 12 volts.
    for (int note = 0; note <= 127; ++note) {
        // Dividing by 12.0 keeps the fraction: note 70 is 1/12 of an octave up, where integer
        // division would give 0 for it. Note 69 gives 440 Hz, note 81 gives 880 Hz.
        const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        // The same exponent moves the voltage linearly: note 81 is 5 + 1 = 6 V, note 57 is 4 V,
        // and note 9 is 5 - 60/12 = 0 V.
        const double volts = 5.0 + (note - 69) / 12.0;
        // The relative tolerance alone would shrink to zero at note 9, where the expected voltage
        // is 0, so a small absolute part is added.
        EXPECT_NEAR(panel::HzToVoltsPerOctave(float(hz)), volts, 6e-7 * std::fabs(volts) + 2e-7)
            << "note " << note;
        // A purely relative tolerance is enough here because the frequency never reaches zero; the
        // lowest, note 0, is about 8.18 Hz.
        EXPECT_NEAR(panel::VoltsPerOctaveToHz(float(volts)), hz, 6e-7 * hz) << "note " << note;
    }
    // The reference point must be hit exactly in both directions, with no tolerance.
    EXPECT_EQ(panel::HzToVoltsPerOctave(440.0f), 5.0f);
    EXPECT_EQ(panel::VoltsPerOctaveToHz(5.0f), 440.0f);
}

// Checks properties rather than tabulated values: a logarithmic scale turns a factor of two into a
// constant step, and converting there and back must return the input within single-precision
// error.
TEST(VoltScales, DoublingAddsOneVoltAndRoundTripsHold) {
    // The sweep is geometric, and 1.37 is not a power of two, so the samples fall at varying
    // places within the octave instead of repeating the same fraction.
    for (double hz = 8.0; hz < 20000.0; hz *= 1.37) {
        const float h = float(hz);
        // Doubling a float is exact, so the error comes from the conversion alone. Near 10 V
        // neighbouring floats are about 9.5e-7 apart, which leaves 1e-6 little more than one step.
        EXPECT_NEAR(panel::HzToVoltsPerOctave(2.0f * h) - panel::HzToVoltsPerOctave(h), 1.0, 1e-6)
            << hz;
        EXPECT_NEAR(panel::VoltsPerOctaveToHz(panel::HzToVoltsPerOctave(h)), h, 6e-7 * h) << hz;
        // The kHz scale is linear (1000 Hz is 1 V), so only its round trip is checked; the
        // one-volt doubling rule does not apply to it.
        EXPECT_NEAR(panel::VoltsPerKhzToHz(panel::HzToVoltsPerKhz(h)), h, 6e-7 * h) << hz;
    }
    // The lowest sample, 0.05 ms, lies near -7.6 V. That is above the -10 V expected for 0 ms, a
    // floor at which neither the doubling rule nor the round trip could hold.
    for (double ms = 0.05; ms < 60000.0; ms *= 1.41) {
        const float m = float(ms);
        // Time uses one volt per doubling too: 500 ms is 5.666666 V and 1000 ms is 6.666666 V.
        EXPECT_NEAR(panel::MsToVolts(2.0f * m) - panel::MsToVolts(m), 1.0, 1e-6) << ms;
        EXPECT_NEAR(panel::VoltsToMs(panel::MsToVolts(m)), m, 6e-7 * m) << ms;
    }
}

// Pins exact single-precision results, including the rounding that the tolerances above would
// hide. A more accurate formula that returned 4 V for 220 Hz would fail here.
TEST(VoltScales, SinglePrecisionConstantsAndTheFloor) {
    // The conversions run while the array is being initialised; the loop below only compares the
    // stored results.
    struct Case {
        const char* why;
        float got, expected;
    } cases[] = {
        // ln 440 and 1/ln 2 rounded to single precision shift 220 Hz below 4 V.
        {"220 Hz", panel::HzToVoltsPerOctave(220.0f), 3.9999998f},
        {"110 Hz", panel::HzToVoltsPerOctave(110.0f), 3.0f},
        {"0 Hz", panel::HzToVoltsPerOctave(0.0f), -10.0f},
        {"-1 Hz", panel::HzToVoltsPerOctave(-1.0f), -10.0f},
        {"NaN Hz", panel::HzToVoltsPerOctave(kNaN), -10.0f},
        {"-10 V is 440 * 2^-15 Hz", panel::VoltsPerOctaveToHz(-10.0f), 0.013427734375f},
        {"1000 Hz per kHz", panel::HzToVoltsPerKhz(1000.0f), 1.0f},
        {"1000 ms", panel::MsToVolts(1000.0f), 6.666666f},
        {"500 ms", panel::MsToVolts(500.0f), 5.666666f},
        {"0 ms", panel::MsToVolts(0.0f), -10.0f},
        {"-10 V is 1000 * 2^-16.666666 ms", panel::VoltsToMs(-10.0f), 0.0096124392f},
    };
    // Comparing bit patterns allows no rounding slack and also tells 0 from -0, which a float
    // comparison would treat as equal.
    for (const Case& c : cases)
        EXPECT_EQ(vxtest::FloatBits(c.got), vxtest::FloatBits(c.expected)) << c.why;
    // Guards the literal itself: 6.666666f is one single-precision step below the float nearest
    // 20/3, which is 0x40D55555. Replacing it with 20.0f / 3.0f would change the expected bits.
    EXPECT_EQ(vxtest::FloatBits(6.666666f), 0x40D55554u);
}

// ---- The curve map ----

TEST(CurveScaleMath, AcceptsBaseAndMultiplyByTheirBounds) {
    // The rows sit right at the bounds because a float setting can round to either side of a
    // double limit. They also fix an asymmetry: NaN is refused as base but accepted as multiply,
    // so turning a comparison into its apparent opposite can change the outcome.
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

// Samples each curve over its whole range and checks exact ends, rising order, bounds and the
// inverse. A falling base still gives a rising map: for base 0.5 over a range of 2, the midpoint
// is (0.5 - 1) / (0.25 - 1) = 2/3 of the way, as both differences are negative.
TEST(CurveScaleMath, EndsMonotonyAndInverseOverSeveralCurves) {
    // The fields are base, multiply, add, lo and hi. Each range here has hi above lo; the empty
    // range needs its own expectations and is tested separately.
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
        // Names the curve in failures, since the messages below print at most the sample position.
        SCOPED_TRACE("base " + std::to_string(s.base) + ", range " + std::to_string(s.lo) + ".." +
                     std::to_string(s.hi));
        // The ends must be exact, not merely near, so that a full-scale input yields precisely the
        // bound.
        EXPECT_EQ(panel::CurveExponential(s, s.lo), s.lo);
        EXPECT_EQ(panel::CurveExponential(s, s.hi), s.hi);
        // Starting from lo makes the first sample obey the ordering check as well.
        float previous = s.lo;
        // The upper limit is inclusive, giving 201 samples with both ends among them.
        for (int i = 0; i <= 200; ++i) {
            // For the range -2..3, step 100 gives -2 + 5 * 100 / 200 = 0.5.
            const float x = s.lo + (s.hi - s.lo) * float(i) / 200.0f;
            const float y = panel::CurveExponential(s, x);
            // Equality is allowed because neighbouring samples on a flat stretch may round to the
            // same float.
            EXPECT_GE(y, previous) << x;
            EXPECT_GE(y, s.lo);
            EXPECT_LE(y, s.hi);
            previous = y;
            // The inverse undoes the map; Add cancels out of both.
            const float span = s.hi - s.lo;
            // The tolerance scales with the range, 0.02 for 0..10. It is much wider than the 1e-5
            // used below because y is already rounded to a float, and the inverse magnifies that
            // error where the curve is flat.
            EXPECT_NEAR(panel::CurveLinear(s, y), x, 2e-3 * span) << x;
            // Only the third field, Add, differs between the two calls: 2.5 against the curve's
            // own 0.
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

// Covers points that can be worked out by hand and the inputs where the plain formula breaks down:
// outside the range, a vanishing power and a zero denominator.
TEST(CurveScaleMath, HandComputedPointsAndDegenerateRanges) {
    // With base 2 over 0..4 the denominator is 2^4 - 1 = 15, which keeps the expected fractions
    // simple.
    const panel::CurveSettings base2 = {2.0f, 1.0f, 0.0f, 0.0f, 4.0f};
    // 0.1^40 is 1e-40, below the smallest normal float of about 1.18e-38, so 1 - 0.1^40 rounds to
    // exactly 1.
    const panel::CurveSettings steep_falling = {0.1f, 1.0f, 0.0f, 0.0f, 40.0f};
    // With Min equal to Max the denominator base^0 - 1 is zero, so the result has to come from the
    // bound.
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

// ---- Scenarios through the host ----

enum Pitch { P_HZ_IN, P_HZ_OUT, P_VOLTS_IN, P_VOLTS_OUT, P_SCALE };
// The order matches the first four entries of Pitch: source unit in and out, then volts in and
// out. The echo test at the end relies on this when it walks pins 0 to 3 for both modules.
enum Time { T_MS_IN, T_MS_OUT, T_VOLTS_IN, T_VOLTS_OUT };
// C_IN_LIN pairs with C_OUT_EXP and C_IN_EXP with C_OUT_LIN. Setting either member of a pair
// updates the other, so the scenarios drive the outputs as well as the inputs.
enum Curve { C_IN_LIN, C_OUT_EXP, C_BASE, C_MUL, C_ADD, C_MIN, C_MAX, C_IN_EXP, C_OUT_LIN };

// Pins of an instance that existed before the test opens it. They must stay in the order of Pitch,
// because the Preset steps that follow address them by index.
std::vector<Step> PitchPinsAddedBefore() {
    return {AddedBefore(DT_FLOAT32, DR_IN, "Hz"), AddedBefore(DT_FLOAT32, DR_OUT, "Hz"),
            AddedBefore(DT_FLOAT32, DR_IN, "Volts"), AddedBefore(DT_FLOAT32, DR_OUT, "Volts"),
            AddedBefore(DT_CHOICE, DR_IN, "Freq Scale")};
}

// Joins two step lists, since a vector cannot be spliced into a braced list. The first is taken by
// value, so the caller's copy stays as it was; order matters, as pins must precede the presets
// that use them.
std::vector<Step> Concat(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Steps build on the state left by earlier ones. In the scale change, 5 V is 440 Hz, then 5000 Hz
// at 1 V/kHz; converting from the frequency instead would have moved the voltage to 0.44 V. The
// refused-settings scenario alternates 7.5 and 2.5, so each attempt is a real change of input and
// an unchanged output shows the refusal.
const Scenario kScenarios[] = {
    // ---- panel_pitch_volts ----
    {"pitch_octave_scale_from_hz", "panel_pitch_volts", false,
     {
         ExpectList(P_SCALE, "1 Volt/Oct,1 Volt/kHz"), Expect(P_HZ_IN, 0.0f),
         Set(P_HZ_IN, 440.0), Expect(P_VOLTS_IN, 5.0f), Expect(P_VOLTS_OUT, 5.0f),
         Expect(P_HZ_OUT, 440.0f),
         Set(P_HZ_OUT, 880.0), Expect(P_VOLTS_IN, 6.0f), Expect(P_VOLTS_OUT, 6.0f),
         Expect(P_HZ_IN, 880.0f),
         Set(P_HZ_IN, 220.0), Expect(P_VOLTS_IN, 3.9999998f), Expect(P_VOLTS_OUT, 3.9999998f),
         Set(P_HZ_IN, 0.0), Expect(P_VOLTS_IN, -10.0f), Expect(P_VOLTS_OUT, -10.0f),
         Expect(P_HZ_OUT, 0.0f),
     }},
    {"pitch_octave_scale_from_volts", "panel_pitch_volts", false,
     {
         Set(P_VOLTS_IN, 5.0), Expect(P_HZ_IN, 440.0f), Expect(P_HZ_OUT, 440.0f),
         Expect(P_VOLTS_OUT, 5.0f),
         // 440 * 2^2.25 = 2093.0046
         Set(P_VOLTS_OUT, 7.25), Expect(P_HZ_IN, 2093.0046f), Expect(P_HZ_OUT, 2093.0046f),
         Expect(P_VOLTS_IN, 7.25f),
         Set(P_VOLTS_IN, -10.0), Expect(P_HZ_IN, 0.013427734375f),
     }},
    {"pitch_khz_scale", "panel_pitch_volts", false,
     {
         Set(P_SCALE, 1), Expect(P_HZ_IN, 0.0f),
         Set(P_HZ_IN, 1000.0), Expect(P_VOLTS_IN, 1.0f), Expect(P_VOLTS_OUT, 1.0f),
         Set(P_VOLTS_IN, 2.5), Expect(P_HZ_IN, 2500.0f), Expect(P_HZ_OUT, 2500.0f),
     }},
    {"pitch_scale_change_keeps_the_voltage", "panel_pitch_volts", false,
     {
         Set(P_VOLTS_IN, 5.0), Expect(P_HZ_IN, 440.0f),
         Set(P_SCALE, 1), Expect(P_HZ_IN, 5000.0f), Expect(P_HZ_OUT, 5000.0f),
         Expect(P_VOLTS_IN, 5.0f),
         Set(P_SCALE, 0), Expect(P_HZ_IN, 440.0f), Expect(P_HZ_OUT, 440.0f),
     }},
    {"pitch_restored_scale_change_converts_the_stored_voltage", "panel_pitch_volts", true,
     Concat(PitchPinsAddedBefore(),
            {
                Preset(P_HZ_IN, 5000.0), Preset(P_HZ_OUT, 5000.0), Preset(P_VOLTS_IN, 5.0),
                Preset(P_VOLTS_OUT, 5.0), Preset(P_SCALE, 1),
                // Nothing is written at Initialise but the list.
                ExpectList(P_SCALE, "1 Volt/Oct,1 Volt/kHz"), Expect(P_HZ_IN, 5000.0f),
                // 5 V back on the octave scale: 440 Hz (not 13.75 Hz from 0 V).
                Set(P_SCALE, 0), Expect(P_HZ_IN, 440.0f), Expect(P_HZ_OUT, 440.0f),
                Expect(P_VOLTS_IN, 5.0f), Expect(P_VOLTS_OUT, 5.0f),
            })},
    {"pitch_nan_hz_gives_the_floor", "panel_pitch_volts", false,
     {
         Set(P_HZ_IN, kNaN), Expect(P_VOLTS_IN, -10.0f), Expect(P_VOLTS_OUT, -10.0f),
         Expect(P_HZ_OUT, kNaN),
     }},

    // ---- panel_time_volts ----
    {"time_from_ms", "panel_time_volts", false,
     {
         Expect(T_MS_IN, 0.0f),
         Set(T_MS_IN, 1000.0), Expect(T_VOLTS_IN, 6.666666f), Expect(T_VOLTS_OUT, 6.666666f),
         Expect(T_MS_OUT, 1000.0f),
         Set(T_MS_OUT, 500.0), Expect(T_VOLTS_IN, 5.666666f), Expect(T_MS_IN, 500.0f),
         Set(T_MS_IN, 0.0), Expect(T_VOLTS_IN, -10.0f), Expect(T_VOLTS_OUT, -10.0f),
     }},
    {"time_from_volts", "panel_time_volts", false,
     {
         Set(T_VOLTS_IN, 5.666666), Expect(T_MS_IN, 500.0f), Expect(T_MS_OUT, 500.0f),
         Expect(T_VOLTS_OUT, 5.666666f),
         // 1000 * 2^-6.666666 = 9.8431377
         Set(T_VOLTS_OUT, 0.0), Expect(T_MS_IN, 9.8431377f), Expect(T_VOLTS_IN, 0.0f),
         Set(T_VOLTS_IN, -10.0), Expect(T_MS_IN, 0.0096124392f), Expect(T_MS_OUT, 0.0096124392f),
     }},
    {"time_restored_instance_writes_nothing_at_initialise", "panel_time_volts", true,
     {
         AddedBefore(DT_FLOAT32, DR_IN, "Time (ms)"), AddedBefore(DT_FLOAT32, DR_OUT, "Time (ms)"),
         AddedBefore(DT_FLOAT32, DR_IN, "Volts"), AddedBefore(DT_FLOAT32, DR_OUT, "Volts"),
         Preset(T_MS_IN, 2000.0), Preset(T_MS_OUT, 2000.0), Preset(T_VOLTS_IN, 7.666666),
         Preset(T_VOLTS_OUT, 7.666666),
         Expect(T_MS_IN, 2000.0f), Expect(T_VOLTS_OUT, 7.666666f),
         Set(T_MS_IN, 250.0), Expect(T_VOLTS_IN, 4.666666f), Expect(T_MS_OUT, 250.0f),
     }},

    // ---- panel_curve_scale (defaults: Base 10, Multiply 1, Add 0, Min 0, Max 10) ----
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

// Needs no members, because the parameter carries both the scenario and the echo mode.
class ConversionScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(ConversionScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

// The table is expanded over the echo modes, so a new row is run in each of them without further
// registration.
INSTANTIATE_TEST_SUITE_P(Modules, ConversionScenario,
                         ::testing::ValuesIn(InAllEchoModes(kScenarios)), ScenarioCaseName);

// A report of a value equal to the one stored last (a late echo of the
// module's own write) converts nothing and writes nothing.
TEST(ConversionEcho, ReportOfTheStoredValueWritesNothing) {
    // One case per direction: 3 Hz gives about -2.196 V, and 3 V gives about 78.7 ms.
    const struct {
        const char* deliverable;
        int32_t source, target;
    } cases[] = {{"panel_pitch_volts", P_HZ_IN, P_VOLTS_IN},
                 {"panel_time_volts", T_VOLTS_OUT, T_MS_IN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deliverable);
        // A fresh panel for each case, in the mode where the host reports none of the module's
        // writes. The reports dispatched by hand below are then the only echoes.
        PanelHarness panel(ModulePath(c.deliverable), EchoMode::None);
        panel.Open(false);
        panel.Set(c.source, 3.0);
        const float converted = panel.Get(c.target);
        // Counted after the first conversion, whose own writes are in the transcript, so the check
        // is for no increase rather than for zero.
        const size_t writes =
            panel.Host().GetTranscript().PanelRequests(panel.Instance().Id(), HG_SET_VALUE).size();
        // Reports the two unit pins and the two volt pins with their values untouched. For the
        // pitch module this leaves out P_SCALE, index 4.
        for (int32_t pin = 0; pin < 4; ++pin)
            panel.Instance().Panel().Dispatch(GO_PIN_CHANGED, pin);
        // The count catches a module that writes the same value again, which the value check below
        // would miss.
        EXPECT_EQ(
            panel.Host().GetTranscript().PanelRequests(panel.Instance().Id(), HG_SET_VALUE).size(),
            writes);
        // Exact equality, because even a one-step drift from converting the value back and forth
        // would mean the echo was processed.
        EXPECT_EQ(panel.Get(c.target), converted);
    }
}

}  // namespace
