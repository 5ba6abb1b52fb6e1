// panel_sample_hold, panel_activity_flash, panel_frame_steps and
// panel_constant: their scenarios through our host in the three echo modes,
// the fade's sequence against a model, frame steps against their invariants
// (within half a step of the position, idempotent), and the idle ticks
// stopped when a panel goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace {

using namespace panel_test;

enum SampleHold { SH_TRIGGER, SH_IN, SH_OUT };
enum Flash { F_BOOL, F_FLOAT, F_INT, F_TEXT, F_POSITION, F_MOUSE_DOWN };
enum FrameSteps { FS_POSITION, FS_OUT, FS_STEPS, FS_ENABLED };
enum Constant { K_OUT_IN, K_OUT, K_VALUE };

const Scenario kScenarios[] = {
    // ---- panel_sample_hold ----
    {"sample_hold_copies_on_a_true_trigger", "panel_sample_hold", false,
     {
         Set(SH_IN, 2.5), Expect(SH_OUT, 0.0f),
         Set(SH_TRIGGER, 1), Expect(SH_OUT, 2.5f),
         Set(SH_IN, 3.0), Expect(SH_OUT, 2.5f),
         Set(SH_TRIGGER, 0), Expect(SH_OUT, 2.5f),
         Set(SH_TRIGGER, 1), Expect(SH_OUT, 3.0f),
     }},

    // ---- panel_activity_flash (fade values: 1.0 times 0.9 in single precision) ----
    {"flash_on_a_watched_change_and_fade", "panel_activity_flash", false,
     {
         ExpectIdle(false),
         SetText(F_TEXT, "hello"), Expect(F_POSITION, 1.0f), ExpectIdle(true),
         Idle(), Expect(F_POSITION, 0.89999998f),
         Idle(), Expect(F_POSITION, 0.80999994f),
         Idle(42), Expect(F_POSITION, 0.0096977260f), ExpectIdle(true),
         Idle(), Expect(F_POSITION, 0.0096977260f), ExpectIdle(false),
     }},
    {"flash_restarts_during_a_fade", "panel_activity_flash", false,
     {
         Set(F_INT, 3), Idle(5), Set(F_BOOL, 1), Expect(F_POSITION, 1.0f),
         Idle(), Expect(F_POSITION, 0.89999998f),
     }},
    {"flash_not_while_the_mouse_is_down", "panel_activity_flash", false,
     {
         Set(F_MOUSE_DOWN, 1), Set(F_FLOAT, 2.0), Expect(F_POSITION, 0.0f), ExpectIdle(false),
         Set(F_POSITION, 0.5), Set(F_MOUSE_DOWN, 0), Expect(F_POSITION, 0.5f), ExpectIdle(false),
     }},

    // ---- panel_frame_steps ----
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

    // ---- panel_constant ----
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

class TimedScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(TimedScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, TimedScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
                         ScenarioCaseName);

// From 1.0 the fade writes 44 values, each the previous times 0.9 in single
// precision, and the 45th tick stops the ticks.
TEST(ActivityFlash, FadeWritesFortyFourValues) {
    PanelHarness panel(ModulePath("panel_activity_flash"), EchoMode::AfterWrite);
    panel.Open(false);
    panel.Set(F_FLOAT, 1.0);
    int32_t ticks = 0;
    while (panel.IdleRequested() && ticks < 1000) {
        panel.Idle();
        ++ticks;
    }
    EXPECT_EQ(ticks, 45);
    std::vector<float> written;
    for (const auto& e :
         panel.Host().GetTranscript().PanelRequests(panel.Instance().Id(), HG_SET_VALUE))
        if (e.index == F_POSITION) written.push_back(e.opt);
    ASSERT_EQ(written.size(), 45u);  // 1.0, then the fade
    float level = 1.0f;
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i], level) << i;
        level = static_cast<float>(level * 0.9f);
    }
}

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

// The panels that ask for idle ticks stop them when they go away.
TEST(IdleTicks, StoppedWhenThePanelCloses) {
    for (const char* deliverable : {"panel_activity_flash", "panel_constant"}) {
        SCOPED_TRACE(deliverable);
        PanelHarness panel(ModulePath(deliverable), EchoMode::AfterWrite);
        panel.Open(false);
        panel.Set(1, 1.0);  // a watched value of the flash; an Out of the constant
        EXPECT_TRUE(panel.IdleRequested());
        panel.Close();
        const auto idle =
            panel.Host().GetTranscript().PanelRequests(panel.Instance().Id(), HG_SET_IDLE);
        ASSERT_FALSE(idle.empty());
        EXPECT_EQ(idle.back().index, 0);
    }
}

}  // namespace
