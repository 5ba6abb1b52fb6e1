// pitch_to_frequency through our host: identity and pins, exact values
// (integer volts by hand, ties to even, a single-precision model of the
// polynomials), accuracy against exp2, both output scales, independence from
// the caller's rounding mode, and its conversation with the host.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "control_b_support.h"
#include "module_rig.h"
#include "noise.h"
#include "words.h"

namespace {

using vxtest::ModuleRig;

const char kModule[] = "pitch_to_frequency.vxm";
enum : int32_t { VOLTS = 0, FREQ = 1, FREQ_UNIT = 2, PRECISION = 3 };

constexpr float kHz = 1.375f;
constexpr float kKhz = 0.001375f;

TEST(PitchToFrequency, IdentityAndPinsAsTheHostSeesThem) {
    controltest::ExpectIdentityAndPins(kModule, {"wk:Deduv2Iroz", "Wendrick Deduv2Iroz", ""},
                                       {
                                           {"Volts", DR_IN, DT_FSAMPLE, "0", nullptr},
                                           {"Freq", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
                                           {"Freq Unit", DR_SETTING, DT_CHOICE, "1", "Hz,kHz"},
                                           {"Precision", DR_SETTING, DT_CHOICE, "1",
                                            "Fast,Accurate"},
                                       });
}

// The defining arithmetic, each step a float operation rounded to nearest
// (this test runs under the default setting): x = 10 v, n = x to the nearest
// integer with ties to even, f = x - n, Horner's rule, scaling by 2^n, times
// the unit's scale.
float Model(bool accurate, float sample, float scale) {
    const float x = sample * 10.0f;
    const float n = std::nearbyint(x);
    const float f = x - n;
    const float p =
        accurate ? ((((0.00141666667f * f + 0.0097546624f) * f + 0.0554979295f) * f +
                     0.240202159f) * f + 0.693144083f) * f + 1.00000024f
                 : ((0.055922132f * f + 0.242899776f) * f + 0.693126261f) * f + 0.999922335f;
    return float(std::ldexp(double(p), int(n))) * scale;
}

// Freq for the given samples (1.0 = 10 V).
std::vector<float> Convert(const char* unit, const char* precision, const std::vector<float>& v) {
    ModuleRig rig(kModule);
    rig.Set("Freq Unit", unit);
    rig.Set("Precision", precision);
    rig.Feed("Volts", v);
    rig.Record("Freq");
    rig.host.Run(int64_t(v.size()));
    return rig.Out("Freq");
}

TEST(PitchToFrequency, IntegerVoltsGiveTheConstantTermTimesAPowerOfTwo) {
    // f = 0: the polynomial is its constant term; the result is that times
    // 2^volts, rounded to float, times the scale, rounded to float.
    const float volts[] = {-12, -5, -1, 0, 1, 3, 5, 7, 10, 12};
    std::vector<float> samples;
    for (float v : volts) samples.push_back(v / 10.0f);
    const struct {
        const char* unit;
        const char* precision;
        float c0;
        float scale;
    } cases[] = {{"Hz", "Fast", 0.999922335f, kHz},
                 {"Hz", "Accurate", 1.00000024f, kHz},
                 {"kHz", "Fast", 0.999922335f, kKhz},
                 {"kHz", "Accurate", 1.00000024f, kKhz}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.precision);
        const std::vector<float> out = Convert(c.unit, c.precision, samples);
        for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(samples[i] * 10.0f, volts[i]);  // the sample is exact volts
            EXPECT_EQ(out[i], std::ldexp(c.c0, int(volts[i])) * c.scale) << volts[i] << " V";
        }
    }
    // The worked values: 5 V is 440 Hz (44 samples), 0.44 kHz.
    const std::vector<float> five = {0.5f};
    EXPECT_NEAR(Convert("Hz", "Accurate", five)[0], 44.00001f, 1e-5);
    EXPECT_NEAR(Convert("Hz", "Fast", five)[0], 43.99658f, 1e-5);
    EXPECT_NEAR(Convert("kHz", "Accurate", five)[0], 0.044f, 1e-7);
}

TEST(PitchToFrequency, HalvesGoToTheEvenOctave) {
    // 2.5, 4.5, 5.5 and -4.5 V lie halfway between two integers: the
    // polynomial runs at f = +-0.5 from the even one. Its errors at +0.5 and
    // -0.5 differ, so the odd neighbour would give another result.
    const std::vector<float> ties = {0.25f, 0.45f, 0.55f, -0.45f};
    for (bool accurate : {false, true}) {
        SCOPED_TRACE(accurate ? "Accurate" : "Fast");
        const std::vector<float> out = Convert("Hz", accurate ? "Accurate" : "Fast", ties);
        for (size_t i = 0; i < ties.size(); ++i) {
            const float x = ties[i] * 10.0f;
            ASSERT_EQ(x - std::floor(x), 0.5f) << "not a tie";
            EXPECT_EQ(out[i], Model(accurate, ties[i], kHz)) << x << " V";
            // The odd neighbour, n = x + 0.5 or x - 0.5, with f = -+0.5.
            const float odd = std::fmod(std::floor(x), 2.0f) == 0.0f ? std::ceil(x)
                                                                    : std::floor(x);
            const float f = x - odd;
            const float p = accurate ? ((((0.00141666667f * f + 0.0097546624f) * f +
                                          0.0554979295f) * f + 0.240202159f) * f +
                                        0.693144083f) * f + 1.00000024f
                                     : ((0.055922132f * f + 0.242899776f) * f + 0.693126261f) *
                                           f + 0.999922335f;
            EXPECT_NE(out[i], std::ldexp(p, int(odd)) * kHz) << x << " V";
        }
    }
}

TEST(PitchToFrequency, EverySampleAsTheSinglePrecisionModelSaysInBothScales) {
    std::vector<float> v = vxtest::Noise(3000, 11);
    for (float& s : v) s *= 1.3f;  // -13 V..13 V
    for (const char* unit : {"Hz", "kHz"}) {
        for (bool accurate : {false, true}) {
            SCOPED_TRACE(std::string(unit) + (accurate ? " Accurate" : " Fast"));
            const float scale = std::string(unit) == "Hz" ? kHz : kKhz;
            const std::vector<float> out = Convert(unit, accurate ? "Accurate" : "Fast", v);
            for (size_t i = 0; i < v.size(); ++i)
                ASSERT_EQ(out[i], Model(accurate, v[i], scale)) << "sample " << i;
        }
    }
}

TEST(PitchToFrequency, RelativeErrorAgainstExp2StaysWithinEachPolynomialsBound) {
    // The polynomials' own bounds over [-0.5, 0.5], plus a few float
    // roundings (Horner's steps and the scale).
    const std::vector<float> v = vxtest::Noise(20000, 12);
    const struct {
        const char* precision;
        double bound;
    } cases[] = {{"Fast", 1.4e-4 + 2e-6}, {"Accurate", 1.6e-6 + 6e-7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.precision);
        const std::vector<float> out = Convert("Hz", c.precision, v);
        double worst = 0.0;
        for (size_t i = 0; i < v.size(); ++i) {
            const double exact = std::exp2(double(v[i] * 10.0f)) * 1.375;
            worst = std::max(worst, std::fabs(out[i] / exact - 1.0));
        }
        EXPECT_LE(worst, c.bound);
        EXPECT_GT(worst, c.bound / 4);  // the bound is about the polynomial's own
    }
}

TEST(PitchToFrequency, ExtremesAndNan) {
    const float nan = std::nanf("");
    const std::vector<float> v = {20.0f, 1e30f, -20.0f, -1e30f, nan};
    const std::vector<float> out = Convert("Hz", "Accurate", v);
    EXPECT_EQ(out[0], INFINITY);  // 200 V: 2^200 overflows float
    EXPECT_EQ(out[1], INFINITY);
    EXPECT_EQ(out[2], 0.0f);  // -200 V
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_TRUE(std::isnan(out[4]));
}

TEST(PitchToFrequency, ResultsAndTheCallersSettingDoNotDependOnItsRoundingMode) {
    std::vector<float> v = vxtest::Noise(1000, 13);
    v.push_back(0.45f);  // a tie
    v.push_back(-2.0f);  // a subnormal result
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        SCOPED_TRACE(mode);
        for (const char* precision : {"Fast", "Accurate"}) {
            std::vector<float> moded;
            const std::vector<float> reference = Convert("Hz", precision, v);
            controltest::WithRounding(mode, [&] { moded = Convert("Hz", precision, v); });
            ASSERT_EQ(moded.size(), reference.size());
            for (size_t i = 0; i < v.size(); ++i)
                ASSERT_EQ(vxtest::FloatBits(moded[i]), vxtest::FloatBits(reference[i]))
                    << precision << " sample " << i;
        }

        // Every call leaves the caller's setting as it found it.
        ModuleRig rig(kModule);
        rig.Feed("Volts", v);
        rig.host.RunBlock();
        controltest::WithRounding(mode, [&] {
            const controltest::FloatSetting caller = controltest::CurrentFloatSetting();
            for (int32_t offset : {0, 3, 40}) {
                rig.module.Audio().CallProcess(offset, 17);
                ASSERT_EQ(controltest::CurrentFloatSetting(), caller);
            }
            for (int32_t pin : {VOLTS, FREQ_UNIT, PRECISION}) {
                rig.module.Audio().DeliverEventRaw(
                    {rig.host.Clock(), ET_PIN_UPDATE, ST_STATIC, 0, pin, nullptr},
                    rig.host.Clock());
                ASSERT_EQ(controltest::CurrentFloatSetting(), caller);
            }
            rig.module.Audio().CallProcess(0, 0);
            ASSERT_EQ(controltest::CurrentFloatSetting(), caller);
        });
    }
}

TEST(PitchToFrequency, TheUnitHoldsFromTheFirstBlockAndTheVendorBufferStatesItsSize) {
    // Processing before any status event has arrived already uses the unit
    // the host wrote before open.
    for (const char* unit : {"Hz", "kHz"}) {
        SCOPED_TRACE(unit);
        ModuleRig rig(kModule);
        rig.Set("Freq Unit", unit);
        rig.Set("Volts", 5.0);
        rig.host.Start();
        rig.module.Audio().CallProcess(0, 64);
        const float scale = std::string(unit) == "Hz" ? kHz : kKhz;
        EXPECT_EQ(rig.host.OutputBuffer("m", "Freq")[0], Model(true, 0.5f, scale));

        const auto vendor = rig.Requests(HM_HOST_VENDOR);
        ASSERT_EQ(vendor.size(), 1u);
        EXPECT_EQ(vendor[0].value, 100);
        EXPECT_NE(vendor[0].ptr, 0);
    }
}

TEST(PitchToFrequency, StatusIdleAndSleep) {
    // Start delivers status events for Volts, Freq Unit and Precision at
    // clock 0. A unit changes the output a thousandfold: a change.
    controltest::ExpectProtocol(
        kModule, FREQ,
        {
            {"static pitch: one block, then sleep", [](ModuleRig&) {}, 256,
             {{0, ST_STATIC}, {0, ST_CHANGED}, {0, ST_STATIC}}, {0}},
            {"pitch streams for 100 samples",
             [](ModuleRig& rig) { rig.Feed("Volts", vxtest::Noise(100)); }, 256,
             {{0, ST_STREAMING}, {0, ST_STREAMING}, {0, ST_STREAMING}, {100, ST_STATIC}},
             {128}},
            {"new unit while asleep: a change and one more block",
             [](ModuleRig& rig) {
                 rig.host.Run(128);
                 rig.Set("Freq Unit", "Hz");
             },
             128, {{0, ST_STATIC}, {0, ST_CHANGED}, {0, ST_STATIC}, {128, ST_CHANGED}},
             {0, 128}},
            {"new precision while asleep: one more block",
             [](ModuleRig& rig) {
                 rig.host.Run(128);
                 rig.Set("Precision", "Fast");
             },
             128, {{0, ST_STATIC}, {0, ST_CHANGED}, {0, ST_STATIC}, {128, ST_STATIC}},
             {0, 128}},
        });
}

TEST(PitchToFrequency, SettingsChangedWhileAsleepShowInTheNextBlock) {
    const struct {
        const char* pin;
        const char* item;
        float expected;
    } cases[] = {{"Freq Unit", "Hz", Model(true, 0.3f, kHz)},
                 {"Precision", "Fast", Model(false, 0.3f, kKhz)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin);
        ModuleRig rig(kModule);
        rig.Set("Volts", 3.0);
        rig.Record("Freq");
        rig.host.Run(128);
        EXPECT_EQ(rig.Out("Freq")[127], Model(true, 0.3f, kKhz));
        rig.Set(c.pin, c.item);
        rig.host.Run(128);
        EXPECT_EQ(rig.Out("Freq")[128], c.expected);
        EXPECT_EQ(rig.Out("Freq")[191], c.expected);
    }
}

}  // namespace
