// panel_minimum: the smallest of the repeating float inputs; its scenarios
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
    {"minimum_of_two_values", "panel_minimum", false,
     {Set(E_V0, 3.0), Set(E_V1, 7.0), Expect(E_RESULT_IN, 3.0f), Expect(E_RESULT_OUT, 3.0f),
      Set(E_RESULT_IN, -1.0), Expect(E_RESULT_IN, 3.0f), Expect(E_RESULT_OUT, 3.0f)},
     Copies(2)},
    {"minimum_only_the_spare_is_zero", "panel_minimum", false,
     {Expect(E_RESULT_OUT, 0.0f), Set(E_V0, 5.0), Expect(E_RESULT_OUT, 0.0f)}, Copies(0)},
    // A connection or disconnection leaves its pin out of the result; the
    // report of that write (when the host sends one) recomputes over every
    // counted pin, as a change of the result pins does.
    {"minimum_connections_leave_the_pin_out", "panel_minimum", false,
     {
         Set(E_V0, 4.0), Expect(E_RESULT_OUT, 4.0f),
         Connect(E_RESULT_IN), Expect(E_RESULT_OUT, 4.0f),  // not a Value pin
         Connect(E_V0), ExpectWithoutEcho(E_RESULT_OUT, 0.0f),  // no counted pin remains
         ExpectWithEcho(E_RESULT_OUT, 4.0f),
     },
     Copies(1)},
    {"minimum_connecting_the_newest_value_keeps_the_others", "panel_minimum", false,
     {
         Set(E_V0, 3.0), Set(E_V1, 8.0), Expect(E_RESULT_OUT, 3.0f),
         // The extreme of the remaining pin, not a start from 0.
         Connect(E_V1), Expect(E_RESULT_IN, 3.0f), Expect(E_RESULT_OUT, 3.0f),
         Disconnect(E_V0), ExpectWithoutEcho(E_RESULT_OUT, 8.0f),
         ExpectWithEcho(E_RESULT_OUT, 3.0f),
         Set(E_V1, 9.0), Expect(E_RESULT_OUT, 3.0f),
     },
     Copies(2)},
    {"minimum_never_takes_nan", "panel_minimum", false,
     {Set(E_V0, kNaN), Set(E_V1, 5.0), Set(E_V2, 6.0), Expect(E_RESULT_OUT, 5.0f)}, Copies(3)},
    {"minimum_restored_recomputes_at_initialise", "panel_minimum", true,
     {Preset(E_V0, 2.0), Preset(E_V1, -2.5), Preset(E_RESULT_OUT, 9.0),
      Expect(E_RESULT_IN, -2.5f), Expect(E_RESULT_OUT, -2.5f)},
     Copies(2)},
};

class MinimumScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(MinimumScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, MinimumScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

}  // namespace
