// panel_pair_copy: couples two pairs of panel floats; its scenarios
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
enum PairCopy { P_L_IN, P_L_OUT, P_R_IN, P_R_OUT };

const Scenario kScenarios[] = {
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

class PairCopyScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(PairCopyScenario, EndsInTheExpectedValuesWithBoundedNotifications) {
    RunScenarioCaseWithBoundedNotifications(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modules, PairCopyScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
