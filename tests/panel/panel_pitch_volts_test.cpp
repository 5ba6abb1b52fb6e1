// panel_pitch_volts: converts between a frequency and its voltage, both ways; its scenarios
// driven through our host's panel side in each of its three echo modes (the
// host reports none of the module's own writes, reports each while the write
// runs, or queues it and reports it after); every scenario ends in the same
// values in all three.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "panel_harness.h"

namespace {

using namespace panel_test;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Panel indexes.
enum Pitch { P_HZ_IN, P_HZ_OUT, P_VOLTS_IN, P_VOLTS_OUT, P_SCALE };

std::vector<Step> PitchPinsAddedBefore() {
    return {AddedBefore(DT_FLOAT32, DR_IN, "Hz"), AddedBefore(DT_FLOAT32, DR_OUT, "Hz"),
            AddedBefore(DT_FLOAT32, DR_IN, "Volts"), AddedBefore(DT_FLOAT32, DR_OUT, "Volts"),
            AddedBefore(DT_CHOICE, DR_IN, "Freq Scale")};
}

const Scenario kScenarios[] = {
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
};

class PitchVoltsScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(PitchVoltsScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, PitchVoltsScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
