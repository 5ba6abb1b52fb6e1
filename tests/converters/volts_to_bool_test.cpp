// volts_to_bool through our host: the sampled voltage turned into a bool by
// its threshold, with values worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "module_rig.h"
#include "noise.h"

namespace {

constexpr int32_t kBoolOut = 1;  // audio-side index of "Bool"

float BoolAfter(vxtest::ModuleRig& rig) { return float(rig.host.GetPin("m", "Bool").value.number); }

// The threshold test on a static input, by hand: "Eq to TH" is TRUE when
// the volts differ from the threshold, "TH or Less" when they lie above it;
// a NaN on either side gives FALSE before the inversion.
TEST(VoltsToBool, ThresholdTable) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* false_if;
        double threshold;
        float input;  // sample units
        bool invert;
        float expected;
    } kCases[] = {
        {"Eq to TH", 0.0, 0.0f, false, 0},   {"Eq to TH", 0.0, 0.05f, false, 1},
        {"Eq to TH", 0.0, -0.05f, false, 1}, {"Eq to TH", 0.0, 0.0f, true, 1},
        {"Eq to TH", 0.0, 0.05f, true, 0},   {"Eq to TH", 0.0, -0.05f, true, 0},
        {"TH or Less", 2.5, 0.25f, false, 0}, {"TH or Less", 2.5, 0.3f, false, 1},
        {"TH or Less", 2.5, -0.3f, false, 0}, {"Eq to TH", 0.0, kNaN, false, 0},
        {"TH or Less", 0.0, kNaN, false, 0}, {"Eq to TH", 0.0, kNaN, true, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.false_if) + " " + std::to_string(c.threshold) + " input " +
                     std::to_string(c.input) + (c.invert ? " inverted" : ""));
        vxtest::ModuleRig rig("volts_to_bool.vxm");
        rig.Set("Output FALSE if ", c.false_if);
        rig.Set("Threshold (TH)", c.threshold);
        rig.Set("Invert Output", c.invert ? "true" : "false");
        // A fed input holds 0 once its samples run out: the feed outlasts
        // the first send (one block after the start).
        rig.Feed("Volts", std::vector<float>(256, c.input));
        rig.host.Run(128);  // the first send comes one block (64) after the start
        EXPECT_EQ(BoolAfter(rig), c.expected);
    }
}

// Changing the threshold while the module sleeps tests the last sampled
// value again and reports "Bool" at once, at the clock of the change.
TEST(VoltsToBool, SettingChangeRetestsWhileAsleep) {
    vxtest::ModuleRig rig("volts_to_bool.vxm");
    rig.Set("Volts", 1.0);  // static 1 V
    rig.host.Run(640);
    EXPECT_EQ(BoolAfter(rig), 1.0f);
    EXPECT_FALSE(rig.Requests(HM_SLEEP).empty());
    rig.Set("Threshold (TH)", 1.0);
    const uint32_t clock = rig.host.Clock();
    rig.host.Run(64);
    EXPECT_EQ(BoolAfter(rig), 0.0f);
    const auto reports = rig.Requests(HM_PIN_STATUS);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().index, kBoolOut);
    EXPECT_EQ(reports.back().value, ST_CHANGED);
    EXPECT_EQ(reports.back().clock, clock);
}

// Exact output: noise sampled at the end of each period against a
// threshold of 0.3 V, "TH or Less": TRUE exactly when the sample at
// 64 + 100k - 1, times ten, exceeds 0.3.
TEST(VoltsToBool, ExactSequenceOnNoise) {
    vxtest::ModuleRig rig("volts_to_bool.vxm");
    rig.Set("Output FALSE if ", "TH or Less");
    rig.Set("Threshold (TH)", 0.3);
    rig.Set("Sampling Rate (Hz)", 441.0);  // period 100
    const std::vector<float> x = vxtest::Noise(2000, 99);
    rig.Feed("Volts", x);
    std::vector<float> got, want;
    for (int block = 0; block < 30; ++block) {
        rig.host.RunBlock();
        got.push_back(BoolAfter(rig));
        // The last send at or before this block's end.
        const int64_t end = 64 * (block + 1);
        float value = 0.0f;
        for (int64_t t = 64; t < end; t += 100) value = float(double(x[t - 1]) * 10.0) > 0.3f;
        want.push_back(value);
    }
    EXPECT_EQ(got, want);
}

}  // namespace
