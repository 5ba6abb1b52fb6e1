// panel_clamp: limits a float between Min and Max, in the direction the value
// last moved; its scenarios driven through our host's panel side in each of its
// three echo modes (the host reports none of the module's own writes, reports
// each while the write runs, or queues it and reports it after); every scenario
// ends in the same values in all three.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "panel_harness.h"

namespace {

using namespace panel_test;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Panel indexes.
enum Clamp { C_INPUT, C_MAX, C_MIN, C_OUTPUT };

const Scenario kScenarios[] = {
    {"clamp_new_instance_limits_between_defaults", "panel_clamp", false,
     {
         // A new instance writes Max 1.0 and Min 0.0, and keeps them whether
         // or not the host reports the writes back.
         Expect(C_MAX, 1.0f), Expect(C_MIN, 0.0f),
         Set(C_INPUT, 1.5f), Expect(C_OUTPUT, 1.0f),
         // The late report of Output 1.0 must not clamp it back into Input.
         Expect(C_INPUT, 1.5f),
         Set(C_INPUT, -0.2f), Expect(C_OUTPUT, 0.0f), Expect(C_INPUT, -0.2f),
         Set(C_INPUT, 0.3f), Expect(C_OUTPUT, 0.3f),
     }},
    {"clamp_output_moved_from_outside_turns_the_direction", "panel_clamp", false,
     {
         Set(C_INPUT, 0.5f), Expect(C_OUTPUT, 0.5f),
         // Output 2.0 from outside: Input = clamp(2.0) = Max = 1.0, Output stays.
         Set(C_OUTPUT, 2.0f), Expect(C_INPUT, 1.0f), Expect(C_OUTPUT, 2.0f),
         // Max 3.0 re-clamps from Output: Input = clamp(2.0) = 2.0.
         Set(C_MAX, 3.0f), Expect(C_INPUT, 2.0f), Expect(C_OUTPUT, 2.0f),
         // Input from outside turns it back: Output = clamp(2.5) = 2.5.
         Set(C_INPUT, 2.5f), Expect(C_OUTPUT, 2.5f), Expect(C_INPUT, 2.5f),
     }},
    {"clamp_max_below_min_tests_max_first", "panel_clamp", false,
     {
         Set(C_MAX, 0.0f), Set(C_MIN, 1.0f),
         Set(C_INPUT, 0.5f), Expect(C_OUTPUT, 0.0f),   // above Max 0: Max
         Set(C_INPUT, -1.0f), Expect(C_OUTPUT, 1.0f),  // not above Max, below Min 1: Min
     }},
    {"clamp_nan_passes_unchanged", "panel_clamp", false,
     {
         Set(C_INPUT, kNaN), Expect(C_OUTPUT, kNaN), Expect(C_INPUT, kNaN),
     }},
    {"clamp_restored_instance_keeps_its_stored_limits", "panel_clamp", true,
     {
         Preset(C_INPUT, 0.0f), Preset(C_MAX, 5.0f), Preset(C_MIN, -5.0f),
         Expect(C_MAX, 5.0f), Expect(C_MIN, -5.0f),
         Set(C_INPUT, 4.0f), Expect(C_OUTPUT, 4.0f),
         Set(C_INPUT, -7.0f), Expect(C_OUTPUT, -5.0f),
     }},
};

class ClampScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(ClampScenario, EndsInTheExpectedValuesWithBoundedNotifications) {
    RunScenarioCaseWithBoundedNotifications(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modules, ClampScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
