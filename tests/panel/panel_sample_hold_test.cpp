// panel_sample_hold: holds its input when triggered; its scenarios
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
enum SampleHold { SH_TRIGGER, SH_IN, SH_OUT };

const Scenario kScenarios[] = {
    {"sample_hold_copies_on_a_true_trigger", "panel_sample_hold", false,
     {
         Set(SH_IN, 2.5), Expect(SH_OUT, 0.0f),
         Set(SH_TRIGGER, 1), Expect(SH_OUT, 2.5f),
         Set(SH_IN, 3.0), Expect(SH_OUT, 2.5f),
         Set(SH_TRIGGER, 0), Expect(SH_OUT, 2.5f),
         Set(SH_TRIGGER, 1), Expect(SH_OUT, 3.0f),
     }},
};

class SampleHoldScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(SampleHoldScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, SampleHoldScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
