// panel_frame_steps: quantises a position into frame steps; against its invariants (within
// half a step of the position, idempotent); its scenarios
// driven through our host's panel side in each of its three echo modes (the
// host reports none of the module's own writes, reports each while the write
// runs, or queues it and reports it after); every scenario ends in the same
// values in all three.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "panel_harness.h"

namespace {

using namespace panel_test;

// Panel indexes.
enum FrameSteps { FS_POSITION, FS_OUT, FS_STEPS, FS_ENABLED };

const Scenario kScenarios[] = {
    {"frame_steps_quantise", "panel_frame_steps", false,
     {
         Set(FS_ENABLED, 1.0), Set(FS_STEPS, 5.0),
         Set(FS_POSITION, 0.6), Expect(FS_OUT, 0.5f),    // 4 * 0.6 = 2.4 -> 2 -> 0.5
         Set(FS_POSITION, 0.625), Expect(FS_OUT, 0.5f),  // 2.5 -> 2, halves to even
         Set(FS_POSITION, 0.875), Expect(FS_OUT, 1.0f),  // 3.5 -> 4
         Set(FS_POSITION, 0.1), Expect(FS_OUT, 0.0f),
     }},
    {"frame_steps_pass_through_when_disabled", "panel_frame_steps", false,
     {
         Set(FS_STEPS, 5.0), Set(FS_POSITION, 0.37), Expect(FS_OUT, 0.37f),
         // A NaN Enabled is not 0: it quantises.
         Set(FS_ENABLED, std::numeric_limits<double>::quiet_NaN()), Set(FS_POSITION, 0.3),
         Expect(FS_OUT, 0.25f),
     }},
    {"frame_steps_without_a_step_keep_the_position", "panel_frame_steps", false,
     {
         Set(FS_ENABLED, 1.0), Set(FS_STEPS, 1.0),
         Set(FS_POSITION, 0.3), Expect(FS_OUT, 0.3f),    // 0 spans: not 0/0
         Set(FS_STEPS, 1e10), Set(FS_POSITION, 0.5), Expect(FS_OUT, 0.5f),  // beyond int32
     }},
    {"frame_steps_out_copied_back_to_the_position", "panel_frame_steps", false,
     {Set(FS_ENABLED, 1.0), Set(FS_STEPS, 3.0), Set(FS_OUT, 0.5), Expect(FS_POSITION, 0.5f),
      Expect(FS_OUT, 0.5f)}},
};

class FrameStepsScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(FrameStepsScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, FrameStepsScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

// The quantised position lies within half a step of the position and is a
// fixed point of the quantiser.
TEST(FrameSteps, WithinHalfAStepAndIdempotent) {
    PanelHarness panel(ModulePath("panel_frame_steps"), EchoMode::None);
    panel.Open(false);
    panel.Set(FS_ENABLED, 1.0);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> position(0.0f, 1.0f);
    for (int steps = 2; steps <= 30; ++steps) {
        panel.Set(FS_STEPS, steps);
        const double n = steps - 1;
        for (int i = 0; i < 20; ++i) {
            const float p = position(random);
            panel.Set(FS_POSITION, p);
            const float q = panel.Get(FS_OUT);
            EXPECT_LE(std::fabs(q - p), 0.5 / n + 1e-6) << steps << " steps, " << p;
            EXPECT_NEAR(q * n, std::round(q * n), 1e-5) << "a multiple of 1/n";
            panel.Set(FS_POSITION, q);
            EXPECT_EQ(panel.Get(FS_OUT), q) << steps << " steps, " << p;
        }
    }
}

}  // namespace
