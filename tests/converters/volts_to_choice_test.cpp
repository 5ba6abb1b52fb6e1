// volts_to_choice through our host: the sampled voltage turned into a list
// choice on the panel side (through the host's coupling of "DSP 2 GUI - Out"
// with "DSP 2 GUI - In"), with values worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "converter_rig.h"
#include "echo_modes.h"

namespace {

using convtest::ConverterRig;
using vxhost::EchoMode;

// volts_to_choice panel indexes.
enum ChoicePin : int32_t { DSP_OUT, DSP_IN, VOLTS, LIST, METHOD, RATE, ROUNDING, CHOOSE_BY, CHECK,
                           UPDATE };

class VoltsToChoice : public ::testing::TestWithParam<EchoMode> {};

// A static input is sampled at once; the panel converts it against the list
// 'Low,Mid,High' (0, 1, 2) by Index with Round Off and the check.
TEST_P(VoltsToChoice, StaticInputsPickTheirChoice) {
    const struct {
        double volts;
        const char* by;
        int rounding;
        bool check;
        float choice;
    } kCases[] = {
        {1.6, "Index", 1, true, 2},  {0.4, "Index", 1, true, 0},
        {7.0, "Index", 1, true, 2},  {3.7, "Value", 0, false, 3},  // need not be a list value
        {-0.3, "Value", 0, true, 0}, {1.5, "Index", 2, false, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.volts) + " V by " + c.by);
        ConverterRig rig("volts_to_choice.vxm", GetParam());
        rig.Open();
        rig.AttachList("Low,Mid,High");
        rig.Set(CHOOSE_BY, std::string(c.by) == "Index" ? 1 : 0);
        rig.Set(ROUNDING, c.rounding);
        rig.Set(CHECK, c.check ? 1 : 0);
        rig.host.SetPinValue("conv", "Volts", c.volts);
        rig.host.Run(256);
        // The sampled volts reach the panel side as they are.
        EXPECT_EQ(rig.Get(DSP_IN), float(double(float(c.volts / 10.0)) * 10.0));
        EXPECT_EQ(rig.Get(LIST), c.choice);
    }
}

// A new instance writes its settings' defaults from the panel side.
TEST_P(VoltsToChoice, NewInstanceWritesItsDefaults) {
    ConverterRig rig("volts_to_choice.vxm", GetParam());
    rig.Open();
    EXPECT_EQ(rig.Get(METHOD), 1.0f);
    EXPECT_EQ(rig.Get(RATE), 40.0f);
    EXPECT_EQ(rig.Get(CHECK), 1.0f);
    EXPECT_GE(rig.Writes(METHOD), 1u);
    EXPECT_GE(rig.Writes(RATE), 1u);
}

// Streaming: each period's value (End: the period's last sample) becomes
// the choice, value by value, as the panel receives them.
TEST_P(VoltsToChoice, StreamingValuesBecomeChoices) {
    ConverterRig rig("volts_to_choice.vxm", GetParam());
    rig.Open();
    rig.AttachList("a=0,b=1,c=2,d=3,e=4");
    rig.Set(CHECK, 0);
    rig.host.SetPinValue("conv", "Sampling Rate (Hz)", 441.0);  // period 100 at 44100 Hz
    std::vector<float> ramp(700);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i / 1000.0);  // 0.01 V per sample
    rig.host.FeedInput("conv", "Volts", ramp);
    std::vector<float> choices;
    for (int block = 0; block < 11; ++block) {
        rig.host.RunBlock();
        choices.push_back(rig.Get(LIST));
    }
    // Sends at 64, 164, ..., 664 carry the sample before each (63, 163, ...:
    // 0.63 V, 1.63 V, ...), truncated to 0, 1, ..., 6 (unchecked, so 5 and 6
    // pass although the list ends at 4); the feed ends at 700 and its 0.0 is
    // sent at once. Block k covers [64k, 64k + 64) and shows the last value
    // sent up to its end.
    const std::vector<float> expected = {0, 0, 1, 1, 2, 3, 3, 4, 5, 5, 0};
    EXPECT_EQ(choices, expected);
}

INSTANTIATE_TEST_SUITE_P(EchoModes, VoltsToChoice, ::testing::ValuesIn(vxtest::kEchoModes),
                         [](const auto& info) { return vxtest::EchoModeName(info.param); });

}  // namespace
