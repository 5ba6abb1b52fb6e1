// panel_maximum: the largest of the repeating float inputs; its scenarios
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
enum Extreme { E_RESULT_IN, E_RESULT_OUT, E_V0, E_V1, E_V2 };

const Scenario kScenarios[] = {
    {"maximum_of_two_values", "panel_maximum", false,
     {Set(E_V0, 3.0), Set(E_V1, 7.0), Expect(E_RESULT_IN, 7.0f), Expect(E_RESULT_OUT, 7.0f)},
     Copies(2)},
    {"maximum_only_the_spare_is_zero", "panel_maximum", false,
     {Set(E_V0, -5.0), Expect(E_RESULT_OUT, 0.0f)}, Copies(0)},
    {"maximum_connecting_the_newest_value_keeps_the_others", "panel_maximum", false,
     {Set(E_V0, 3.0), Set(E_V1, 8.0), Connect(E_V1), ExpectWithoutEcho(E_RESULT_OUT, 3.0f),
      ExpectWithEcho(E_RESULT_OUT, 8.0f), Disconnect(E_RESULT_OUT), Set(E_V0, 10.0),
      Expect(E_RESULT_OUT, 10.0f)},
     Copies(2)},
    {"maximum_never_takes_nan", "panel_maximum", false,
     {Set(E_V1, kNaN), Set(E_V0, -5.0), Set(E_V2, -6.0), Expect(E_RESULT_OUT, -5.0f)},
     Copies(3)},
};

class MaximumScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(MaximumScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, MaximumScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
