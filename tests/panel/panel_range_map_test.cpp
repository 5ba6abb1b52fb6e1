// panel_range_map: maps a value from one range to another, both ways; its scenarios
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
enum RangeMap { R_INPUT, R_IN_LOW, R_IN_HIGH, R_OUT_LOW, R_OUT_HIGH, R_SCALE_IN, R_SCALE_OUT };

const Scenario kScenarios[] = {
    {"range_map_all_bounds_zero_gives_zero", "panel_range_map", false,
     {
         Set(R_INPUT, 7.0f), Expect(R_SCALE_IN, 0.0f), Expect(R_SCALE_OUT, 0.0f),
     }},
    {"range_map_maps_from_zero_based_range", "panel_range_map", false,
     {
         // 0 + (1 - 0) * 5 / (10 - 0) = 0.5 on both Scale_Out pins.
         Set(R_IN_HIGH, 10.0f), Set(R_OUT_HIGH, 1.0f), Set(R_INPUT, 5.0f),
         Expect(R_SCALE_IN, 0.5f), Expect(R_SCALE_OUT, 0.5f),
     }},
    {"range_map_input_is_not_reduced_by_in_low", "panel_range_map", false,
     {
         // 0 + (10 - 0) * 1 / (3 - 1) = 5, not the 0 of a two-range map.
         Set(R_IN_LOW, 1.0f), Set(R_IN_HIGH, 3.0f), Set(R_OUT_HIGH, 10.0f), Set(R_INPUT, 1.0f),
         Expect(R_SCALE_IN, 5.0f), Expect(R_SCALE_OUT, 5.0f),
     }},
    {"range_map_empty_input_range_gives_out_low", "panel_range_map", false,
     {
         // In_High == In_Low: Out_Low instead of (7 - 3) * 4 / 0 = +infinity.
         Set(R_IN_LOW, 2.0f), Set(R_IN_HIGH, 2.0f), Set(R_OUT_LOW, 3.0f), Set(R_OUT_HIGH, 7.0f),
         Set(R_INPUT, 4.0f), Expect(R_SCALE_IN, 3.0f), Expect(R_SCALE_OUT, 3.0f),
         // and instead of 0 * 0 / 0 = NaN.
         Set(R_OUT_HIGH, 3.0f), Set(R_INPUT, 0.0f),
         Expect(R_SCALE_IN, 3.0f), Expect(R_SCALE_OUT, 3.0f),
     }},
    {"range_map_overwrites_scale_out_changed_from_outside", "panel_range_map", false,
     {
         Set(R_IN_HIGH, 10.0f), Set(R_OUT_HIGH, 1.0f), Set(R_INPUT, 5.0f),
         Set(R_SCALE_IN, 9.0f), Expect(R_SCALE_IN, 0.5f), Expect(R_SCALE_OUT, 0.5f),
     }},
};

class RangeMapScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(RangeMapScenario, EndsInTheExpectedValuesWithBoundedNotifications) {
    RunScenarioCaseWithBoundedNotifications(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modules, RangeMapScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
