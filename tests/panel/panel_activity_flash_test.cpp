// panel_activity_flash: flashes on activity and fades on idle ticks; the fade
// against a model; its scenarios driven through our host's panel side in each
// of its three echo modes (the host reports none of the module's own writes,
// reports each while the write runs, or queues it and reports it after); every
// scenario ends in the same values in all three.
#include <gtest/gtest.h>

#include <vector>

#include "panel_harness.h"

namespace {

using namespace panel_test;

// Panel indexes.
enum Flash { F_BOOL, F_FLOAT, F_INT, F_TEXT, F_POSITION, F_MOUSE_DOWN };

const Scenario kScenarios[] = {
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
};

class ActivityFlashScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(ActivityFlashScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modules, ActivityFlashScenario, ::testing::ValuesIn(InAllEchoModes(kScenarios)),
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

}  // namespace
