// signal_range_map through our host: identity and pins, the map's exact
// values, its endpoints and inverse, and its conversation with the host.
#include <gtest/gtest.h>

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

const char kModule[] = "signal_range_map.vxm";
// Pin numbers follow the order of the pin list below, counted from 0, so Out High is 5. Queued
// events name a pin by this number, while Set, Feed and Record use its name; a reordered pin list
// has to be matched here.
enum : int32_t { INPUT = 0, OUTPUT = 1, OUT_HIGH = 5 };

TEST(SignalRangeMap, IdentityAndPinsAsTheHostSeesThem) {
    controltest::ExpectIdentityAndPins(
        kModule,
        {"wk:Dororava2", "Wendrick Dororava v2.0",
         "Wendrick Dororava v2.0\n\nRescales incoming signal in the In Low - In High range "
         "to\nOut Low - Out High range.\n\nExample:\nIn Low = -5\nIn High = 5\nOut Low = 0\n"
         "Out High = 10\nThis rescales the output of a basic Oscillator to the\n0-10 Volt range."},
        {
            {"Input", DR_IN, DT_FSAMPLE, "0", nullptr},
            {"Output", DR_OUT, DT_FSAMPLE, "0", nullptr},
            {"In Low", DR_IN, DT_FLOAT32, "-5", nullptr},
            {"In High", DR_IN, DT_FLOAT32, "5", nullptr},
            {"Out Low", DR_IN, DT_FLOAT32, "0", nullptr},
            {"Out High", DR_IN, DT_FLOAT32, "10", nullptr},
        });
}

// The tables below fill this by position: in low, in high, out low, out high. Bounds are in volts,
// but streamed and recorded samples are a tenth of that, so 5 V is the sample 0.5.
struct Bounds {
    float in_low, in_high, out_low, out_high;  // volts
};

void Apply(ModuleRig& rig, const Bounds& b) {
    rig.Set("In Low", b.in_low);
    rig.Set("In High", b.in_high);
    rig.Set("Out Low", b.out_low);
    rig.Set("Out High", b.out_high);
}

// The map as defined: slope and sample-unit bounds as floats, the map itself
// in double, rounded to float.
float Model(const Bounds& b, float x) {
    // The span is taken in float before dividing, because the tests compare with EXPECT_EQ and a
    // span kept in double could round to another slope.
    const float in_span = b.in_high - b.in_low;
    // Equal input bounds would divide by zero; slope 0 instead makes every finite input land on
    // Out Low. An infinite slope isn't caught here, nor is the result held at the float limits, so
    // this model suits ordinary bounds only.
    const float slope = in_span == 0.0f ? 0.0f : (b.out_high - b.out_low) / in_span;
    // Only the offsets need scaling to samples, since the slope is volts over volts. With -5..5 to
    // 0..10, the slope is 1 and the offsets are -0.5 and 0, so 0.3 becomes 0.8.
    const float in_low = b.in_low * 0.1f;
    const float out_low = b.out_low * 0.1f;
    return float((double(x) - in_low) * slope + out_low);
}

TEST(SignalRangeMap, ExactValues) {
    const struct {
        const char* why;
        Bounds bounds;
        float input;
        float expected;  // hand-computed
    } cases[] = {
        {"defaults shift up by 5 V", {-5, 5, 0, 10}, 0.3f, 0.8f},
        {"defaults: -5 V becomes 0", {-5, 5, 0, 10}, -0.5f, 0.0f},
        {"inversion: 2 V becomes 8 V", {0, 10, 10, 0}, 0.2f, 0.8f},
        {"empty input range gives Out Low", {3, 3, 7, 1}, 0.9f, 0.7f},
        {"empty input range, another input", {3, 3, 7, 1}, -0.4f, 0.7f},
        {"doubling", {0, 1, 0, 2}, 0.25f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ModuleRig rig(kModule);
        Apply(rig, c.bounds);
        // The table holds samples but Set takes volts, hence the factor of ten.
        rig.Set("Input", double(c.input) * 10.0);
        rig.Record("Output");
        rig.host.Run(64);
        EXPECT_EQ(rig.Out("Output")[63], c.expected);
    }

    // Streaming noise through odd bounds: every sample as the model says,
    // also in the calls that start inside a block (events cut the blocks).
    const Bounds odd = {-3.3f, 7.1f, 2.2f, -9.7f};
    ModuleRig rig(kModule);
    Apply(rig, odd);
    const std::vector<float> noise = vxtest::Noise(300);
    rig.Feed("Input", noise);
    rig.Record("Output");
    rig.host.Start();
    // The events notify Out High without changing its value, so one set of bounds holds for all
    // 300 samples. Clocks 90 and 91 are neighbours, which leaves a stretch of a single sample
    // between two cuts.
    for (uint32_t clock : {20u, 90u, 91u, 150u})
        rig.host.QueueEvent("m", {clock, ET_PIN_UPDATE, ST_STATIC, 0, OUT_HIGH, nullptr});
    rig.host.Run(300);
    // ASSERT stops at the first wrong sample; a wrong slope would otherwise report nearly all 300.
    for (size_t i = 0; i < noise.size(); ++i)
        ASSERT_EQ(rig.Out("Output")[i], Model(odd, noise[i])) << "sample " << i;
}

// Bounds whose slope or result leaves the float range. A slope that is not a
// float (the quotient overflows) counts as an empty input range, which maps
// every input, an infinite or NaN one too, onto Out Low; a result beyond the
// float range is held at the largest float of its sign. Bounds go in raw (a
// host may hold any float), the input as samples.
TEST(SignalRangeMap, NoInfinityLeavesTheMapAndEmptyRangesGiveOutLow) {
    const float kMax = std::numeric_limits<float>::max();
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Far below the smallest normal float (about 1.2e-38), yet not zero: a span made from it
    // passes a plain test for zero, and only the quotient overflows.
    const float kTiny = 1e-40f;  // a subnormal volt
    // 2^127 is the largest power of two a float holds, so the span from -kHuge to kHuge, 2^128, is
    // already infinite before the division.
    const float kHuge = std::ldexp(1.0f, 127);
    // The expected values are written out because Model would return infinities or NaN for many of
    // these rows. With equal out bounds, for example, the slope is 0, and 0 times an infinite
    // input is NaN, where the map has to give Out Low.
    const struct {
        const char* why;
        Bounds bounds;
        float input;     // sample
        float expected;  // hand-computed
    } cases[] = {
        {"range +-1e-40: 10 / 2e-40 overflows, empty: Out Low", {-kTiny, kTiny, 0, 10}, 0.3f, 0.0f},
        {"range +-1e-40, input at In Low (0 times inf)", {-kTiny, kTiny, 0, 10},
         -kTiny * 0.1f, 0.0f},
        {"range -0 .. 1e-40, Out Low 2 V", {-0.0f, kTiny, 2, 10}, -0.7f, 0.2f},
        {"out span 2^128 overflows: the slope is inf, empty: Out Low in samples",
         {-5, 5, -kHuge, kHuge}, 0.3f, std::ldexp(-0.1f, 127)},
        {"slope 2^127 / 10 is finite: input 1.0 gives the slope", {0, 10, 0, kHuge}, 1.0f,
         std::ldexp(0.1f, 127)},
        {"slope 2^127 / 10, input 100: 1.7e39 saturates", {0, 10, 0, kHuge}, 100.0f, kMax},
        {"slope 2^127 / 10, input -100: saturates below", {0, 10, 0, kHuge}, -100.0f, -kMax},
        {"slope 2^100, finite: 2^-104 maps onto 2^-4",
         {0, std::ldexp(1.0f, -100), 0, 1}, std::ldexp(1.0f, -104), 0.0625f},
        {"defaults, input +inf: saturates", {-5, 5, 0, 10}, kInf, kMax},
        {"defaults, input -inf: saturates", {-5, 5, 0, 10}, -kInf, -kMax},
        {"defaults, input NaN stays NaN", {-5, 5, 0, 10}, kNaN, kNaN},
        {"empty range, input +inf: Out Low", {3, 3, 7, 1}, kInf, 0.7f},
        {"empty range, input NaN: Out Low", {3, 3, 7, 1}, kNaN, 0.7f},
        {"equal out bounds, input -inf: Out Low", {-5, 5, 4, 4}, -kInf, 0.4f},
        {"In High +inf: slope 0, Out Low", {-5, kInf, 3, 10}, 0.3f, 0.3f},
        {"Out High +inf: slope inf, empty: Out Low", {-5, 5, 3, kInf}, 0.3f, 0.3f},
        {"Out Low -inf: slope inf, empty: Out Low saturated", {-5, 5, -kInf, 10}, 0.3f, -kMax},
        {"In Low NaN: slope NaN, empty: Out Low", {kNaN, 5, 6, 10}, 0.3f, 0.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ModuleRig rig(kModule);
        rig.host.SetPinValueUnchecked("m", "In Low", c.bounds.in_low);
        rig.host.SetPinValueUnchecked("m", "In High", c.bounds.in_high);
        rig.host.SetPinValueUnchecked("m", "Out Low", c.bounds.out_low);
        rig.host.SetPinValueUnchecked("m", "Out High", c.bounds.out_high);
        // Feed passes samples as they are, with no volt scaling, so infinities, NaN and the
        // subnormal input reach the pin unchanged.
        rig.Feed("Input", std::vector<float>(64, c.input));
        rig.Record("Output");
        rig.host.Run(64);
        const std::vector<float>& out = rig.Out("Output");
        for (size_t i : {size_t(0), size_t(63)}) {
            // NaN compares unequal to itself, so EXPECT_EQ would fail even on the right result.
            if (std::isnan(c.expected)) {
                EXPECT_TRUE(std::isnan(out[i])) << "sample " << i << ": " << out[i];
            } else {
                EXPECT_EQ(out[i], c.expected) << "sample " << i;
            }
        }
    }
}

TEST(SignalRangeMap, EndpointsMapOntoEndpointsAndAMapAndItsInverseComposeToTheIdentity) {
    // No row has equal input or equal output bounds: such a map has no inverse, as the swapped
    // module would see an empty input range. The last row is steep, with a slope of 16 / 0.5 = 32.
    const Bounds cases[] = {
        {-5, 5, 0, 10}, {0, 10, 10, 0}, {-2.5f, 7.25f, -10, 3.5f}, {1, 1.5f, -8, 8}};
    for (const Bounds& b : cases) {
        SCOPED_TRACE(std::to_string(b.in_low) + ".." + std::to_string(b.in_high) + " -> " +
                     std::to_string(b.out_low) + ".." + std::to_string(b.out_high));
        // Endpoints (in samples).
        for (const auto& end : {std::pair<float, float>{b.in_low, b.out_low},
                                std::pair<float, float>{b.in_high, b.out_high}}) {
            ModuleRig rig(kModule);
            Apply(rig, b);
            rig.Set("Input", end.first);
            rig.Record("Output");
            rig.host.Run(64);
            // The bound is in volts and the output in samples, hence the division by ten. The
            // tolerance covers float rounding in the slope and in the scaled bounds.
            EXPECT_NEAR(rig.Out("Output")[0], end.second / 10.0, 1e-6);
        }

        // Two maps wired in a row, the second with the bounds swapped.
        vxtest::ModuleRig rig(kModule);
        rig.host.AddInstance(vxtest::ModulePath(kModule), "inverse");
        Apply(rig, b);
        // Inputs and outputs trade places: with the first row, 0.3 becomes 0.8 in the first map,
        // and the second, 0..10 to -5..5, brings it back to 0.3.
        rig.host.SetPinValue("inverse", "In Low", b.out_low);
        rig.host.SetPinValue("inverse", "In High", b.out_high);
        rig.host.SetPinValue("inverse", "Out Low", b.in_low);
        rig.host.SetPinValue("inverse", "Out High", b.in_high);
        rig.host.Connect("m.Output", "inverse.Input");
        const std::vector<float> noise = vxtest::Noise(1000, 7);
        rig.Feed("Input", noise);
        rig.host.RecordOutput("inverse", "Output");
        rig.host.Run(1000);
        const std::vector<float>& back = rig.host.Recorded("inverse", "Output");
        // Samples are compared index by index, so the chain may not add even one sample of delay.
        for (size_t i = 0; i < noise.size(); ++i)
            ASSERT_NEAR(back[i], noise[i], 1e-6) << "sample " << i;
    }
}

// Each row gives a setup, a run length, the expected output statuses with their clocks, and the
// clocks of the sleep requests. With a static input, the Input event yields one static status and
// each bound a static and changed pair, nine in all. While the input streams, each of the five
// start events yields just one streaming status.
TEST(SignalRangeMap, StatusIdleAndSleep) {
    // Start delivers a status event for Input and each of the four bounds at
    // clock 0, in pin order.
    controltest::ExpectProtocol(
        kModule, OUTPUT,
        {
            {"static input: the output follows it, each bound while idle is a change, one "
             "block then sleep",
             [](ModuleRig&) {}, 256,
             {{0, ST_STATIC}, {0, ST_STATIC}, {0, ST_CHANGED}, {0, ST_STATIC}, {0, ST_CHANGED},
              {0, ST_STATIC}, {0, ST_CHANGED}, {0, ST_STATIC}, {0, ST_CHANGED}},
             {0}},
            {"input streams for 100 samples: bounds change nothing more, then one block",
             [](ModuleRig& rig) { rig.Feed("Input", vxtest::Noise(100)); }, 256,
             {{0, ST_STREAMING}, {0, ST_STREAMING}, {0, ST_STREAMING}, {0, ST_STREAMING},
              {0, ST_STREAMING}, {100, ST_STATIC}},
             {128}},
            {"a bound's event while asleep: one more block from its clock",
             [](ModuleRig& rig) {
                 rig.host.Start();
                 // Clock 150 lies well after the sleep request at 0 and inside a block. The 64
                 // samples counted from it end at 214, so the next sleep request comes from the
                 // block starting at 192.
                 rig.host.QueueEvent("m", {150, ET_PIN_UPDATE, ST_CHANGED, 0, OUT_HIGH, nullptr});
             },
             320,
             {{0, ST_STATIC}, {0, ST_STATIC}, {0, ST_CHANGED}, {0, ST_STATIC}, {0, ST_CHANGED},
              {0, ST_STATIC}, {0, ST_CHANGED}, {0, ST_STATIC}, {0, ST_CHANGED},
              {150, ST_STATIC}, {150, ST_CHANGED}},
             {0, 192}},
        });
}

TEST(SignalRangeMap, ANewBoundWhileIdleIsComputedForOneMoreBlock) {
    ModuleRig rig(kModule);
    rig.Set("Input", 2.0);
    rig.Record("Output");
    rig.host.Run(128);
    // The input is 0.2 in samples, so the default bounds give 0.7; with Out High at 20 V the slope
    // doubles and the result is 1.4.
    EXPECT_EQ(rig.Out("Output")[63], Model({-5, 5, 0, 10}, 0.2f));
    rig.Set("Out High", 20.0);  // from the next block on
    rig.host.Run(128);
    // The recording runs on across both Run calls, so this is the last sample of the first block
    // after the change.
    EXPECT_EQ(rig.Out("Output")[128 + 63], Model({-5, 5, 0, 20}, 0.2f));
    // The second request, at 128, shows that the new bound woke the module and that it wound down
    // again after that one block.
    EXPECT_EQ(controltest::SleepClocks(rig), (std::vector<uint32_t>{0, 128}));
}

}  // namespace
