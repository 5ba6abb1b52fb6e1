// panel_logic_or, panel_difference, panel_minimum and panel_maximum: their
// scenarios through our host in the three echo modes, and the repeating-input
// modules against a plain model on random vectors (NaN included) with every
// number of inputs from none (the spare copy alone) up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace {

using namespace panel_test;

// NaN compares false with everything, itself included, so an extreme search that only asks
// "smaller?" or "larger?" passes over it; the never_takes_nan scenarios and the random vectors
// below depend on this value.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Pin positions as the host numbers them. The fixed pins come first and the repeating copies last,
// so copy i is addressed as OR_IN0 + i or E_V0 + i, also beyond the copies named here.
enum LogicOr { OR_OUTPUT, OR_IN0, OR_IN1, OR_IN2 };
enum Difference { D_IN1, D_IN2, D_OUT_IN, D_OUT };
enum Extreme { E_RESULT_IN, E_RESULT_OUT, E_V0, E_V1, E_V2 };

// Counts only the inputs that take part in the result; the spare copy follows them. With
// Copies(2), E_V0 and E_V1 count and E_V2 is the spare, while with Copies(0) E_V0 itself is the
// spare, which is why setting it to 5 leaves the minimum at 0.
HarnessOptions Copies(int32_t n) {
    HarnessOptions options;
    options.repeat_count = n;
    return options;
}

// The steps stand in the order of the Difference indexes. "Output" occurs twice because the result
// is shown on an input pin and an output pin of the same name, told apart only by direction.
std::vector<Step> DifferencePinsAddedBefore() {
    return {AddedBefore(DT_FLOAT32, DR_IN, "Input 1"), AddedBefore(DT_FLOAT32, DR_IN, "Input 2"),
            AddedBefore(DT_FLOAT32, DR_IN, "Output"), AddedBefore(DT_FLOAT32, DR_OUT, "Output")};
}

// The steps of a stay in front, so the expected pin additions are listed before the presets and
// value checks. Taking a by value lets the temporary list be extended in place.
std::vector<Step> Concat(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Where a step expects different values with and without echo, the difference comes from the extra
// recomputation. In the minimum scenario with 3 and 8, disconnecting E_V0 leaves 8 as the only
// candidate; once the write is reported back, both pins count again and the result returns to 3.
// Rows that give no Copies use the default harness options.
const Scenario kScenarios[] = {
    // ---- panel_logic_or ----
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

    // ---- panel_difference ----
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

    // ---- panel_minimum and panel_maximum ----
    {"minimum_of_two_values", "panel_minimum", false,
     {Set(E_V0, 3.0), Set(E_V1, 7.0), Expect(E_RESULT_IN, 3.0f), Expect(E_RESULT_OUT, 3.0f),
      Set(E_RESULT_IN, -1.0), Expect(E_RESULT_IN, 3.0f), Expect(E_RESULT_OUT, 3.0f)},
     Copies(2)},
    {"maximum_of_two_values", "panel_maximum", false,
     {Set(E_V0, 3.0), Set(E_V1, 7.0), Expect(E_RESULT_IN, 7.0f), Expect(E_RESULT_OUT, 7.0f)},
     Copies(2)},
    {"minimum_only_the_spare_is_zero", "panel_minimum", false,
     {Expect(E_RESULT_OUT, 0.0f), Set(E_V0, 5.0), Expect(E_RESULT_OUT, 0.0f)}, Copies(0)},
    {"maximum_only_the_spare_is_zero", "panel_maximum", false,
     {Set(E_V0, -5.0), Expect(E_RESULT_OUT, 0.0f)}, Copies(0)},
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
    {"maximum_connecting_the_newest_value_keeps_the_others", "panel_maximum", false,
     {Set(E_V0, 3.0), Set(E_V1, 8.0), Connect(E_V1), ExpectWithoutEcho(E_RESULT_OUT, 3.0f),
      ExpectWithEcho(E_RESULT_OUT, 8.0f), Disconnect(E_RESULT_OUT), Set(E_V0, 10.0),
      Expect(E_RESULT_OUT, 10.0f)},
     Copies(2)},
    {"minimum_never_takes_nan", "panel_minimum", false,
     {Set(E_V0, kNaN), Set(E_V1, 5.0), Set(E_V2, 6.0), Expect(E_RESULT_OUT, 5.0f)}, Copies(3)},
    {"maximum_never_takes_nan", "panel_maximum", false,
     {Set(E_V1, kNaN), Set(E_V0, -5.0), Set(E_V2, -6.0), Expect(E_RESULT_OUT, -5.0f)},
     Copies(3)},
    {"minimum_restored_recomputes_at_initialise", "panel_minimum", true,
     {Preset(E_V0, 2.0), Preset(E_V1, -2.5), Preset(E_RESULT_OUT, 9.0),
      Expect(E_RESULT_IN, -2.5f), Expect(E_RESULT_OUT, -2.5f)},
     Copies(2)},
};

class CombineScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(CombineScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, CombineScenario,
                         ::testing::ValuesIn(InAllEchoModes(kScenarios)), ScenarioCaseName);

// ---- Against a plain model ----

// The smallest (largest) value that is not NaN, starting from +-1e37; 0
// without any value.
float ModelExtreme(const std::vector<float>& values, bool maximum) {
    // No counted input gives 0, not the starting value of the search, in line with the scenarios
    // where only the spare exists.
    if (values.empty()) return 0.0f;
    // The start lies at the far end from the extreme sought, so the first real number replaces it.
    // If every value is NaN it remains: a minimum over two NaN inputs is expected to be 1e37, not
    // 0.
    float r = maximum ? -1e37f : 1e37f;
    for (float v : values) {
        // Skipping NaN explicitly keeps the result independent of the argument order in std::max
        // and std::min, which return their first argument when the comparison is false.
        if (std::isnan(v)) continue;
        r = maximum ? std::max(r, v) : std::min(r, v);
    }
    return r;
}

TEST(CombineModel, MinimumMaximumAndOrOnRandomVectors) {
    // A fixed seed makes a failure repeatable. The generator runs on through all modes and input
    // counts, so each combination sees different vectors.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    // Both ends are included, so a draw equals 0 one time in six. With five inputs, at least one
    // is on in about 60 percent of rounds, which exercises both results of the or.
    std::uniform_int_distribution<int> coin(0, 5);
    for (EchoMode mode : vxtest::kEchoModes) {
        for (int32_t n = 0; n <= 5; ++n) {
            SCOPED_TRACE(std::string(vxtest::EchoModeName(mode)) + ", " + std::to_string(n) +
                         " inputs");
            PanelHarness minimum(ModulePath("panel_minimum"), mode, Copies(n));
            PanelHarness maximum(ModulePath("panel_maximum"), mode, Copies(n));
            PanelHarness logic_or(ModulePath("panel_logic_or"), mode, Copies(n));
            minimum.Open(false);
            maximum.Open(false);
            logic_or.Open(false);
            // The same three instances serve all rounds, so a result left over from the previous
            // vector would show up as a mismatch.
            for (int round = 0; round < 6; ++round) {
                std::vector<float> values;
                bool any = false;
                for (int32_t i = 0; i < n; ++i) {
                    const float v = coin(random) == 0 ? kNaN : value(random);
                    values.push_back(v);
                    minimum.Set(E_V0 + i, v);
                    maximum.Set(E_V0 + i, v);
                    const bool on = coin(random) == 0;
                    any = any || on;
                    logic_or.Set(OR_IN0 + i, on ? 1 : 0);
                }
                // The spare copy never counts.
                minimum.Set(E_V0 + n, -1000.0f);
                // The spare values lie outside the -100 to 100 range of the inputs on the side
                // that would win, so counting the spare would change the extreme. They are written
                // last, and the results must still match the model.
                maximum.Set(E_V0 + n, 1000.0f);
                logic_or.Set(OR_IN0 + n, 1);
                // Comparing bit patterns is stricter than comparing floats: it tells 0.0 from -0.0
                // and allows no rounding difference.
                EXPECT_EQ(vxtest::FloatBits(minimum.Get(E_RESULT_OUT)),
                          vxtest::FloatBits(ModelExtreme(values, false)));
                EXPECT_EQ(vxtest::FloatBits(minimum.Get(E_RESULT_IN)),
                          vxtest::FloatBits(ModelExtreme(values, false)));
                EXPECT_EQ(vxtest::FloatBits(maximum.Get(E_RESULT_OUT)),
                          vxtest::FloatBits(ModelExtreme(values, true)));
                EXPECT_EQ(logic_or.Get(OR_OUTPUT), any ? 1.0f : 0.0f);
                // Puts the spare back to 0 so that writing 1 in the next round is a real change
                // again.
                logic_or.Set(OR_IN0 + n, 0);
            }
        }
    }
}

// Only a value of exactly 1 counts as true: a bool pin holding 2 does not.
TEST(CombineModel, LogicOrCountsOnlyOne) {
    PanelHarness panel(ModulePath("panel_logic_or"), EchoMode::AfterWrite, Copies(2));
    // Stores the raw word directly in the pin before the panel opens, so the first result is
    // already computed with a 2 present.
    panel.Instance().Pin(OR_IN0).panel.word = 2;
    panel.Open(true);
    EXPECT_EQ(panel.Get(OR_OUTPUT), 0.0f);
    // The first input still holds 2 here, so the output turns to 1 through the second input alone.
    panel.Set(OR_IN1, 1);
    EXPECT_EQ(panel.Get(OR_OUTPUT), 1.0f);
}

}  // namespace
