// The panel side of panel_clamp, panel_range_map and panel_pair_copy, driven
// through our host's panel side in each of its three echo modes: the host
// reports none of the module's own writes, reports each one while the write
// is still running, or queues it and reports it after the write. Every
// scenario must end in the same values in all three modes, and the number of
// pin-change notifications must stay bounded (no write exchange that feeds
// itself).
//
// A scenario is a table of steps: preset a pin before the panel side exists
// (the values of a restored instance), set a pin from outside (which
// notifies the module), or expect a pin's value. Values are compared bit for
// bit with values worked out by hand (the less obvious ones in comments).
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace {

using panel_test::Expect;
using panel_test::PanelHarness;
using panel_test::Preset;
using panel_test::Scenario;
using panel_test::ScenarioCase;
using panel_test::Set;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Panel indexes.
enum Clamp { C_INPUT, C_MAX, C_MIN, C_OUTPUT };
enum RangeMap { R_INPUT, R_IN_LOW, R_IN_HIGH, R_OUT_LOW, R_OUT_HIGH, R_SCALE_IN, R_SCALE_OUT };
enum PairCopy { P_L_IN, P_L_OUT, P_R_IN, P_R_OUT };

const Scenario kScenarios[] = {
    // ---- panel_clamp ----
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

    // ---- panel_range_map ----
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

    // ---- panel_pair_copy ----
    {"pair_copy_copies_each_pair_both_ways", "panel_pair_copy", false,
     {
         Set(P_L_IN, 5.0f), Expect(P_L_OUT, 5.0f), Expect(P_L_IN, 5.0f),
         Set(P_L_OUT, 7.0f), Expect(P_L_IN, 7.0f), Expect(P_L_OUT, 7.0f),
         Set(P_L_IN, 8.0f), Expect(P_L_OUT, 8.0f),
         Set(P_R_IN, -1.5f), Expect(P_R_OUT, -1.5f),
     }},
    {"pair_copy_r_out_leaves_the_l_pair_alone", "panel_pair_copy", false,
     {
         Set(P_L_IN, 1.0f), Expect(P_L_OUT, 1.0f),
         Set(P_R_OUT, 2.5f), Expect(P_R_IN, 2.5f), Expect(P_R_OUT, 2.5f),
         Expect(P_L_IN, 1.0f), Expect(P_L_OUT, 1.0f),
     }},
    {"pair_copy_restored_instance_writes_nothing_until_a_change", "panel_pair_copy", true,
     {
         Preset(P_L_IN, 1.0f), Preset(P_L_OUT, 2.0f), Preset(P_R_IN, 3.0f), Preset(P_R_OUT, 4.0f),
         Expect(P_L_IN, 1.0f), Expect(P_L_OUT, 2.0f), Expect(P_R_IN, 3.0f), Expect(P_R_OUT, 4.0f),
         Set(P_R_OUT, 6.0f), Expect(P_R_IN, 6.0f), Expect(P_L_IN, 1.0f), Expect(P_L_OUT, 2.0f),
     }},
};

class PanelScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(PanelScenario, EndsInTheExpectedValuesWithBoundedNotifications) {
    const Scenario& scenario = *GetParam().scenario;
    PanelHarness panel(panel_test::ModulePath(scenario.deliverable), GetParam().mode);
    const int32_t sets = panel_test::RunScenario(scenario, panel);
    // Each outside change is one notification; each may bring at most two
    // writes (range map: both Scale_Out pins) and each write at most one
    // report, which writes nothing new. Initialise writes at most two pins.
    EXPECT_LE(panel.Notifications(), 2 + 3 * sets);
}

INSTANTIATE_TEST_SUITE_P(Modules, PanelScenario,
                         ::testing::ValuesIn(panel_test::InAllEchoModes(kScenarios)),
                         panel_test::ScenarioCaseName);

}  // namespace
