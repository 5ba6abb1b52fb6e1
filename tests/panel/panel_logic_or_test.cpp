// panel_logic_or: true while any repeating bool input is true; its scenarios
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
enum LogicOr { OR_OUTPUT, OR_IN0, OR_IN1, OR_IN2 };

const Scenario kScenarios[] = {
    {"or_any_true_input", "panel_logic_or", false,
     {
         Expect(OR_OUTPUT, 0.0f),
         Set(OR_IN2, 1), Expect(OR_OUTPUT, 1.0f),  // inputs 0, 0, 1 and the spare
         Set(OR_IN0, 1), Set(OR_IN2, 0), Expect(OR_OUTPUT, 1.0f),
         Set(OR_IN0, 0), Expect(OR_OUTPUT, 0.0f),
     },
     Copies(3)},
    {"or_only_the_spare_is_false", "panel_logic_or", false,
     {Set(OR_IN0, 1), Expect(OR_OUTPUT, 0.0f)}, Copies(0)},
    {"or_output_changed_from_outside_is_left", "panel_logic_or", false,
     {Set(OR_OUTPUT, 1), Expect(OR_OUTPUT, 1.0f), Set(OR_IN0, 0.0), Expect(OR_OUTPUT, 1.0f),
      Set(OR_IN1, 1), Set(OR_IN1, 0), Expect(OR_OUTPUT, 0.0f)},
     Copies(2)},
};

class LogicOrScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(LogicOrScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, LogicOrScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

// Only a value of exactly 1 counts as true: a bool pin holding 2 does not.
TEST(CombineModel, LogicOrCountsOnlyOne) {
    PanelHarness panel(ModulePath("panel_logic_or"), EchoMode::AfterWrite, Copies(2));
    panel.Instance().Pin(OR_IN0).panel.word = 2;
    panel.Open(true);
    EXPECT_EQ(panel.Get(OR_OUTPUT), 0.0f);
    panel.Set(OR_IN1, 1);
    EXPECT_EQ(panel.Get(OR_OUTPUT), 1.0f);
}

}  // namespace
