// panel_time_volts: converts between a time in ms and its voltage, both ways; its scenarios
// driven through our host's panel side in each of its three echo modes (the
// host reports none of the module's own writes, reports each while the write
// runs, or queues it and reports it after); every scenario ends in the same
// values in all three.
#include <gtest/gtest.h>

#include <vector>

#include "panel_harness.h"

namespace {

using namespace panel_test;

// Panel indexes.
enum Time { T_MS_IN, T_MS_OUT, T_VOLTS_IN, T_VOLTS_OUT };

const Scenario kScenarios[] = {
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
};

class TimeVoltsScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(TimeVoltsScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, TimeVoltsScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
