// curve_distort through our host: identity and pins, the curve's values in
// both modes (hand-computed, and against the defining formula), its
// symmetries, the bounds it keeps where the formula has a pole or divides by
// zero, and its conversation with the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "control_b_support.h"
#include "module_rig.h"
#include "noise.h"

namespace {

using controltest::ProtocolCase;
using vxtest::ModuleRig;

const char kModule[] = "curve_distort.vxm";
enum : int32_t { OUTPUT = 4 };

TEST(CurveDistort, IdentityAndPinsAsTheHostSeesThem) {
    controltest::ExpectIdentityAndPins(kModule, {"curve_distort", "curve_distort", ""},
                                       {
                                           {"Mode", DR_IN, DT_CHOICE, "1", "0dB,-6dB"},
                                           {"Input", DR_IN, DT_FSAMPLE, "0", nullptr},
                                           {"Amount", DR_IN, DT_FSAMPLE, "0",
                                            "9.99,-9.99,9.99,-9.99"},
                                           {"Level", DR_IN, DT_FSAMPLE, "10", nullptr},
                                           {"Output", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
                                       });
}

// The defining formula, in double: k = 2a / (1 - a), then
// (1 + k) y / (k |y| + 1) L, with y = x ("0dB") or y = 2x and a final half
// ("-6dB").
double Formula(bool minus6, double x, double a, double level) {
    const double k = 2.0 * a / (1.0 - a);
    const double y = minus6 ? 2.0 * x : x;
    const double r = (1.0 + k) * y / (k * std::fabs(y) + 1.0) * level;
    return minus6 ? r * 0.5 : r;
}

// Runs the module over the given samples (1.0 = 10 V) and returns Output.
// Streaming inputs run the mode's streaming function; with every input static
// (one value each, fed = false) the idle function runs.
std::vector<float> Shape(const char* mode, const std::vector<float>& input,
                       const std::vector<float>& amount, const std::vector<float>& level,
                       bool fed = true) {
    ModuleRig rig(kModule);
    rig.Set("Mode", mode);
    rig.Record("Output");
    if (fed) {
        rig.Feed("Input", input);
        rig.Feed("Amount", amount);
        rig.Feed("Level", level);
        // A status event at clock 100 cuts its block: calls start inside
        // blocks too.
        rig.host.Start();
        rig.host.QueueEvent("m", {100, ET_PIN_UPDATE, ST_STATIC, 0, 0, nullptr});
        rig.host.Run(int64_t(input.size()));
    } else {
        rig.Set("Input", input[0] * 10.0);
        rig.Set("Amount", amount[0] * 10.0);
        rig.Set("Level", level[0] * 10.0);
        rig.host.Run(64);
    }
    return rig.Out("Output");
}

TEST(CurveDistort, HandComputedValuesInBothModesStreamingAndIdle) {
    // Amount 0.5 (5 V) gives k = 2; Level 10 V is unity.
    const struct {
        const char* mode;
        float input;
        float expected;
    } cases[] = {
        {"0dB", 0.5f, 0.75f},    {"0dB", 1.0f, 1.0f},      {"0dB", -0.25f, -0.5f},
        {"-6dB", 0.5f, 0.5f},    {"-6dB", 0.25f, 0.375f},  {"-6dB", -0.5f, -0.5f},
    };
    for (const auto& c : cases) {
        for (bool fed : {true, false}) {
            SCOPED_TRACE(std::string(c.mode) + " input " + std::to_string(c.input) +
                         (fed ? " streaming" : " static"));
            const std::vector<float> out = Shape(c.mode, std::vector<float>(64, c.input),
                                               std::vector<float>(64, 0.5f),
                                               std::vector<float>(64, 1.0f), fed);
            EXPECT_EQ(out[0], c.expected);
            EXPECT_EQ(out[63], c.expected);
        }
    }
}

TEST(CurveDistort, EverySampleAsTheFormulaSaysWithinRange) {
    // Inputs, amounts (|a| <= 0.999, the declared range) and levels all move.
    const size_t n = 2000;
    const std::vector<float> input = vxtest::Noise(n, 1);
    std::vector<float> amount = vxtest::Noise(n, 2);
    for (float& a : amount) a *= 0.999f;
    std::vector<float> level = vxtest::Noise(n, 3);
    for (float& l : level) l *= 2.0f;
    for (const char* mode : {"0dB", "-6dB"}) {
        SCOPED_TRACE(mode);
        const bool minus6 = std::string(mode) == "-6dB";
        const std::vector<float> out = Shape(mode, input, amount, level);
        for (size_t i = 0; i < n; ++i) {
            const double r = Formula(minus6, input[i], amount[i], level[i]);
            // Outside the pole's reach the module gives the formula, rounded.
            if (!(std::fabs(r) <= std::max(1.0, std::fabs(double(level[i]))))) continue;
            ASSERT_EQ(out[i], float(r)) << "sample " << i;
        }
    }
}

TEST(CurveDistort, AmountZeroIsTheInputTimesLevelBitForBit) {
    const size_t n = 1000;
    const std::vector<float> input = vxtest::Noise(n, 4);
    std::vector<float> level = vxtest::Noise(n, 5);
    for (float& l : level) l *= 3.0f;
    for (const char* mode : {"0dB", "-6dB"}) {
        SCOPED_TRACE(mode);
        const std::vector<float> out = Shape(mode, input, std::vector<float>(n, 0.0f), level);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(out[i], float(double(input[i]) * level[i])) << "sample " << i;
    }
    // Beyond full scale too (up to 40 V): nothing is held at a bound.
    std::vector<float> loud(input);
    for (float& x : loud) x *= 4.0f;
    for (const char* mode : {"0dB", "-6dB"}) {
        SCOPED_TRACE(std::string(mode) + ", beyond full scale");
        const std::vector<float> out = Shape(mode, loud, std::vector<float>(n, 0.0f), level);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(out[i], float(double(loud[i]) * level[i])) << "sample " << i;
    }
}

TEST(CurveDistort, OddInInputAndFullScaleStaysFullScaleIn0dB) {
    const size_t n = 1000;
    const std::vector<float> input = vxtest::Noise(n, 6);
    std::vector<float> negated(input);
    for (float& x : negated) x = -x;
    std::vector<float> amount = vxtest::Noise(n, 7);
    for (float& a : amount) a *= 0.999f;
    const std::vector<float> level = vxtest::Noise(n, 8);
    for (const char* mode : {"0dB", "-6dB"}) {
        SCOPED_TRACE(mode);
        const std::vector<float> a = Shape(mode, input, amount, level);
        const std::vector<float> b = Shape(mode, negated, amount, level);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(a[i], -b[i]) << "sample " << i;
    }

    // 0dB: +-1 in gives +-Level out, for every amount but -1 (k = -1).
    std::vector<float> ones(n);
    for (size_t i = 0; i < n; ++i) ones[i] = i % 2 ? 1.0f : -1.0f;
    const std::vector<float> out = Shape("0dB", ones, amount, level);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], ones[i] * level[i]) << "sample " << i;
}

TEST(CurveDistort, AmountOneAndPolesInRangeGiveBoundedOutputsThatAgreeWhereTheFormulaIsSane) {
    // Amount 1.0 divides by zero in the formula (NaN out); the module takes
    // the limit, a hard clip. Amounts below -1/3 put the pole of "-6dB"
    // inside the signal range, amounts above 1 and below -1 that of "0dB".
    // Wherever the formula gives a finite value within full scale (or the
    // level, when larger) the module gives exactly that; elsewhere it stays
    // within that bound.
    const size_t n = 4000;
    std::vector<float> input = vxtest::Noise(n, 9);
    std::vector<float> amount(n);
    for (size_t i = 0; i < n; ++i) amount[i] = -5.0f + 7.0f * float(i) / float(n);  // -50 V..20 V
    amount[100] = 1.0f;
    amount[101] = 1.0f;
    input[101] = -input[100];
    for (float l : {0.5f, 1.0f, 2.0f, -1.0f}) {
        for (const char* mode : {"0dB", "-6dB"}) {
            SCOPED_TRACE(std::string(mode) + " level " + std::to_string(l));
            const bool minus6 = std::string(mode) == "-6dB";
            const double bound = std::max(1.0, std::fabs(double(l)));
            const std::vector<float> out = Shape(mode, input, amount, std::vector<float>(n, l));
            for (size_t i = 0; i < n; ++i) {
                ASSERT_TRUE(std::fabs(out[i]) <= bound) << "sample " << i << ": " << out[i];
                const double r = Formula(minus6, input[i], amount[i], l);
                if (std::fabs(r) <= bound) {
                    ASSERT_EQ(out[i], float(r)) << "sample " << i;
                }
            }
            // Amount 1.0: a hard clip to +-Level (scaled by the mode).
            for (size_t i : {size_t(100), size_t(101)}) {
                const double clip = (input[i] > 0 ? 1.0 : -1.0) * l * (minus6 ? 0.5 : 1.0);
                EXPECT_NEAR(out[i], clip, 1e-6) << "sample " << i;
            }
        }
    }
}

// NaN and infinities on Input, Amount and Level: never worse than the
// defining formula. Where it is finite (or infinite) the module gives the
// same; where it is NaN the module gives NaN or a value within full scale
// (or the level); a NaN on an input always comes out as NaN.
TEST(CurveDistort, NaNAndInfinitiesOnEveryInputAreNoWorseThanTheFormula) {
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, a, level;
    } rows[] = {
        {kNaN, 0.5f, 1.0f},  {kNaN, -0.5f, 1.0f}, {kNaN, 0.0f, 1.0f},  {kInf, 0.0f, 1.0f},
        {kInf, 0.5f, 1.0f},  {-kInf, 0.5f, 1.0f}, {kInf, -0.5f, 1.0f}, {-kInf, -0.9f, 2.0f},
        {0.5f, kNaN, 1.0f},  {0.5f, kInf, 1.0f},  {0.5f, -kInf, 1.0f}, {0.5f, 0.5f, kNaN},
        {0.5f, -0.5f, kNaN}, {0.5f, 0.5f, kInf},  {-0.5f, 0.5f, kInf}, {0.5f, -0.5f, kInf},
        {0.5f, 0.5f, -kInf}, {0.0f, 0.5f, kInf},  {0.0f, -0.5f, kInf}, {0.5f, 1.0f, kInf},
    };
    std::vector<float> input, amount, level;
    for (const auto& r : rows) {
        input.push_back(r.x);
        amount.push_back(r.a);
        level.push_back(r.level);
    }
    for (const char* mode : {"0dB", "-6dB"}) {
        const bool minus6 = std::string(mode) == "-6dB";
        const std::vector<float> out = Shape(mode, input, amount, level);
        for (size_t i = 0; i < input.size(); ++i) {
            SCOPED_TRACE(std::string(mode) + " x " + std::to_string(input[i]) + " amount " +
                         std::to_string(amount[i]) + " level " + std::to_string(level[i]));
            const double r = Formula(minus6, input[i], amount[i], level[i]);
            const bool nan_in =
                std::isnan(input[i]) || std::isnan(amount[i]) || std::isnan(level[i]);
            if (nan_in) {
                EXPECT_TRUE(std::isnan(out[i])) << out[i];
            } else if (std::isnan(r)) {
                const double bound = std::max(1.0, std::fabs(double(level[i])));
                EXPECT_TRUE(std::isnan(out[i]) || std::fabs(out[i]) <= bound) << out[i];
            } else if (amount[i] == 1.0f) {
                // The formula divides by zero here; the module clips to the level.
                EXPECT_EQ(out[i], input[i] > 0 ? level[i] : -level[i]);
            } else {
                EXPECT_EQ(out[i], float(r));
            }
        }
    }
}

TEST(CurveDistort, StatusIdleAndSleep) {
    // Start delivers a status event for each input in pin order (Mode, Input,
    // Amount, Level) at clock 0, each pin taking its status as its event
    // arrives; each event is answered with the output's status.
    controltest::ExpectProtocol(
        kModule, OUTPUT,
        {
            {"static input: one block, then sleep", [](ModuleRig& rig) { rig.Set("Input", 5.0); },
             256, {{0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STATIC}}, {0}},
            {"static input at exactly 0 is a change", [](ModuleRig&) {}, 256,
             {{0, ST_CHANGED}, {0, ST_CHANGED}, {0, ST_CHANGED}, {0, ST_CHANGED}}, {0}},
            {"streaming input for 100 samples, then 0",
             [](ModuleRig& rig) { rig.Feed("Input", vxtest::Noise(100)); }, 256,
             {{0, ST_STATIC}, {0, ST_STREAMING}, {0, ST_STREAMING}, {0, ST_STREAMING},
              {100, ST_CHANGED}},
             {128}},
            {"static input, streaming Level keeps it awake",
             [](ModuleRig& rig) {
                 rig.Set("Input", 5.0);
                 rig.Feed("Level", vxtest::Noise(100));
             },
             256,
             {{0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STREAMING},
              {100, ST_STATIC}},
             {128}},
            {"static input, streaming Amount keeps it awake",
             [](ModuleRig& rig) {
                 rig.Set("Input", 5.0);
                 rig.Feed("Amount", vxtest::Noise(100));
             },
             256,
             {{0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STREAMING}, {0, ST_STREAMING},
              {100, ST_STATIC}},
             {128}},
            {"input at 0 gives 0 whatever Level does",
             [](ModuleRig& rig) { rig.Feed("Level", vxtest::Noise(1000)); }, 256,
             {{0, ST_CHANGED}, {0, ST_CHANGED}, {0, ST_CHANGED}, {0, ST_CHANGED}}, {0}},
            {"input at 0 gives 0 whatever Amount does",
             [](ModuleRig& rig) { rig.Feed("Amount", vxtest::Noise(1000)); }, 256,
             {{0, ST_CHANGED}, {0, ST_CHANGED}, {0, ST_CHANGED}, {0, ST_CHANGED}}, {0}},
            {"input changed once to 0 while Level streams: a change",
             [](ModuleRig& rig) {
                 rig.Set("Input", 5.0);
                 rig.Feed("Level", vxtest::Noise(1000));
                 rig.host.Run(128);
                 rig.Set("Input", 0.0);
             },
             128,
             {{0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STREAMING},
              {128, ST_CHANGED}},
             {128}},
            {"streaming input, Level stops: still streaming",
             [](ModuleRig& rig) {
                 rig.Feed("Input", vxtest::Noise(1000));
                 rig.Feed("Level", vxtest::Noise(100));
             },
             256,
             {{0, ST_STATIC}, {0, ST_STREAMING}, {0, ST_STREAMING}, {0, ST_STREAMING},
              {100, ST_STREAMING}},
             {}},
        });
}

// One change of a setting pin is no change of the output: whichever pin
// notifies, the output reports the input's status (a change when the input
// is static at exactly 0), and only a streaming Amount or Level raises it.
// Each row runs two blocks, then changes its pin once at clock 128.
TEST(CurveDistort, OneChangeOfAmountLevelOrModeReportsTheInputsStatus) {
    const std::vector<controltest::Report> kStatic(4, {0, ST_STATIC});
    const std::vector<controltest::Report> kZero(4, {0, ST_CHANGED});
    const std::vector<controltest::Report> kStreaming = {
        {0, ST_STATIC}, {0, ST_STREAMING}, {0, ST_STREAMING}, {0, ST_STREAMING}};
    const struct {
        const char* name;
        double input;  // volts; NaN: the input streams
        const char* pin;
        const char* value;
        const std::vector<controltest::Report>& start;
        int32_t expected;
        std::vector<uint32_t> sleeps;
    } cases[] = {
        {"static 5 V, Amount changed", 5.0, "Amount", "3", kStatic, ST_STATIC, {0, 128}},
        {"static 5 V, Level changed", 5.0, "Level", "7", kStatic, ST_STATIC, {0, 128}},
        {"static 5 V, Mode changed", 5.0, "Mode", "0dB", kStatic, ST_STATIC, {0, 128}},
        {"static 0, Amount changed", 0.0, "Amount", "3", kZero, ST_CHANGED, {0, 128}},
        {"static 0, Level changed", 0.0, "Level", "7", kZero, ST_CHANGED, {0, 128}},
        {"static 0, Mode changed", 0.0, "Mode", "0dB", kZero, ST_CHANGED, {0, 128}},
        {"streaming, Amount changed", NAN, "Amount", "3", kStreaming, ST_STREAMING, {}},
        {"streaming, Level changed", NAN, "Level", "7", kStreaming, ST_STREAMING, {}},
        {"streaming, Mode changed", NAN, "Mode", "0dB", kStreaming, ST_STREAMING, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRig rig(kModule);
        if (std::isnan(c.input)) {
            rig.Feed("Input", vxtest::Noise(1000));
        } else {
            rig.Set("Input", c.input);
        }
        rig.host.Run(128);
        rig.Set(c.pin, c.value);
        rig.host.Run(256);
        std::vector<controltest::Report> expected = c.start;
        expected.push_back({128, c.expected});
        EXPECT_EQ(controltest::Reports(rig, OUTPUT), expected);
        EXPECT_EQ(controltest::SleepClocks(rig), c.sleeps);
    }
}

// A Mode word outside the list, as a host may hand it over from a stored
// patch: while the input streams the function installed before stays; the
// idle function takes every word but 1 ("-6dB") as "0dB".
TEST(CurveDistort, AModeOutsideItsListKeepsTheInstalledFunction) {
    // Input 0.5, Amount 5 V (k = 2), Level 10 V: "0dB" gives 0.75, "-6dB" 0.5.
    const struct {
        const char* before;
        double word;
        bool streaming;
        float expected;
    } cases[] = {
        {"0dB", 2, true, 0.75f},    {"-6dB", 2, true, 0.5f},     {"0dB", -1, true, 0.75f},
        {"-6dB", -1, true, 0.5f},   {"-6dB", 32767, true, 0.5f}, {"-6dB", 2, false, 0.75f},
        {"0dB", -32768, false, 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then " + std::to_string(c.word) +
                     (c.streaming ? ", streaming" : ", static"));
        ModuleRig rig(kModule);
        rig.Set("Mode", c.before);
        rig.Set("Amount", 5.0);
        if (c.streaming) {
            rig.Feed("Input", std::vector<float>(1000, 0.5f));
        } else {
            rig.Set("Input", 5.0);
        }
        rig.Record("Output");
        rig.host.Run(128);
        rig.host.SetPinValueUnchecked("m", "Mode", c.word);
        rig.host.Run(128);
        ASSERT_EQ(*static_cast<const int16_t*>(rig.host.GetPin("m", "Mode").info.variable),
                  int16_t(c.word))
            << "the module's variable never held the word";
        EXPECT_EQ(rig.Out("Output")[128], c.expected);
        EXPECT_EQ(rig.Out("Output")[128 + 63], c.expected);
    }
}

TEST(CurveDistort, StreamingLevelOverAStaticInputShapesEverySample) {
    const size_t n = 500;
    const std::vector<float> level = vxtest::Noise(n, 10);
    ModuleRig rig(kModule);
    rig.Set("Mode", "0dB");
    rig.Set("Input", 5.0);
    rig.Set("Amount", 5.0);  // k = 2: 0.5 becomes 0.75
    rig.Feed("Level", level);
    rig.Record("Output");
    rig.host.Run(int64_t(n));
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(rig.Out("Output")[i], float(0.75 * level[i])) << "sample " << i;
}

}  // namespace
