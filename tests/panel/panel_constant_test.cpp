// panel_constant: a constant panel value; its scenarios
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
enum Constant { K_OUT_IN, K_OUT, K_VALUE };

const Scenario kScenarios[] = {
    {"constant_written_on_every_tick", "panel_constant", false,
     {
         Preset(K_VALUE, 3.3),
         Expect(K_OUT, 0.0f), ExpectIdle(true),
         Idle(), Expect(K_OUT_IN, 3.3f), Expect(K_OUT, 3.3f),
         Set(K_OUT_IN, 1.0), Set(K_OUT, 2.0), Idle(), Expect(K_OUT_IN, 3.3f), Expect(K_OUT, 3.3f),
         Set(K_VALUE, -2.0), Expect(K_OUT, 3.3f), Idle(), Expect(K_OUT_IN, -2.0f),
         Expect(K_OUT, -2.0f),
     }},
};

class ConstantScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(ConstantScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, ConstantScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
