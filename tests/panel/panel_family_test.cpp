// Cases that run several panel deliverables side by side: the repeating-input
// modules against one plain model on random vectors (NaN included) with
// every number of inputs from none (the spare copy alone) up, the late echo
// of a stored value in the two volts converters, and the idle ticks stopped
// when a panel goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace {

using namespace panel_test;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Panel indexes.
enum LogicOr { OR_OUTPUT, OR_IN0 };
enum Extreme { E_RESULT_IN, E_RESULT_OUT, E_V0 };
enum Pitch { P_HZ_IN, P_HZ_OUT, P_VOLTS_IN };
enum Time { T_MS_IN, T_MS_OUT, T_VOLTS_IN, T_VOLTS_OUT };

// The smallest (largest) value that is not NaN, starting from +-1e37; 0
// without any value.
float ModelExtreme(const std::vector<float>& values, bool maximum) {
    if (values.empty()) return 0.0f;
    float r = maximum ? -1e37f : 1e37f;
    for (float v : values) {
        if (std::isnan(v)) continue;
        r = maximum ? std::max(r, v) : std::min(r, v);
    }
    return r;
}

TEST(CombineModel, MinimumMaximumAndOrOnRandomVectors) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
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
                maximum.Set(E_V0 + n, 1000.0f);
                logic_or.Set(OR_IN0 + n, 1);
                EXPECT_EQ(vxtest::FloatBits(minimum.Get(E_RESULT_OUT)),
                          vxtest::FloatBits(ModelExtreme(values, false)));
                EXPECT_EQ(vxtest::FloatBits(minimum.Get(E_RESULT_IN)),
                          vxtest::FloatBits(ModelExtreme(values, false)));
                EXPECT_EQ(vxtest::FloatBits(maximum.Get(E_RESULT_OUT)),
                          vxtest::FloatBits(ModelExtreme(values, true)));
                EXPECT_EQ(logic_or.Get(OR_OUTPUT), any ? 1.0f : 0.0f);
                logic_or.Set(OR_IN0 + n, 0);
            }
        }
    }
}

// A report of a value equal to the one stored last (a late echo of the
// module's own write) converts nothing and writes nothing.
TEST(ConversionEcho, ReportOfTheStoredValueWritesNothing) {
    const struct {
        const char* deliverable;
        int32_t source, target;
    } cases[] = {{"panel_pitch_volts", P_HZ_IN, P_VOLTS_IN},
                 {"panel_time_volts", T_VOLTS_OUT, T_MS_IN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deliverable);
        PanelHarness panel(ModulePath(c.deliverable), EchoMode::None);
        panel.Open(false);
        panel.Set(c.source, 3.0);
        const float converted = panel.Get(c.target);
        const size_t writes =
            panel.Host().GetTranscript().PanelRequests(panel.Instance().Id(), HG_SET_VALUE).size();
        for (int32_t pin = 0; pin < 4; ++pin)
            panel.Instance().Panel().Dispatch(GO_PIN_CHANGED, pin);
        EXPECT_EQ(
            panel.Host().GetTranscript().PanelRequests(panel.Instance().Id(), HG_SET_VALUE).size(),
            writes);
        EXPECT_EQ(panel.Get(c.target), converted);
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
