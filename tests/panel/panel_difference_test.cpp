// panel_difference: the difference of two panel floats; its scenarios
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
enum Difference { D_IN1, D_IN2, D_OUT_IN, D_OUT };

std::vector<Step> DifferencePinsAddedBefore() {
    return {AddedBefore(DT_FLOAT32, DR_IN, "Input 1"), AddedBefore(DT_FLOAT32, DR_IN, "Input 2"),
            AddedBefore(DT_FLOAT32, DR_IN, "Output"), AddedBefore(DT_FLOAT32, DR_OUT, "Output")};
}

const Scenario kScenarios[] = {
    {"difference_and_disconnected_input", "panel_difference", false,
     {
         Set(D_IN1, 5.0), Set(D_IN2, 1.5), Expect(D_OUT_IN, 3.5f), Expect(D_OUT, 3.5f),
         Disconnect(D_IN2), Expect(D_IN2, 0.0f), Expect(D_OUT_IN, 5.0f), Expect(D_OUT, 5.0f),
         Disconnect(D_OUT), Expect(D_OUT, 5.0f),
         Set(D_OUT_IN, 9.0), Expect(D_OUT_IN, 5.0f), Expect(D_OUT, 5.0f),
         // 1e8 - 1 rounds back to 1e8 in single precision.
         Set(D_IN1, 1e8), Set(D_IN2, 1.0), Expect(D_OUT, 1e8f),
     }},
    {"difference_restored_recomputes_at_initialise", "panel_difference", true,
     Concat(DifferencePinsAddedBefore(),
            {Preset(D_IN1, -2.0), Preset(D_IN2, 0.25), Preset(D_OUT, 7.0),
             Expect(D_OUT_IN, -2.25f), Expect(D_OUT, -2.25f)})},
};

class DifferenceScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(DifferenceScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, DifferenceScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
