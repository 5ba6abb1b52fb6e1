// panel_to_signal through our host, in each of the host's echo modes: a panel float
// crosses to the audio side bit for bit, and losing the input's wire sends 0.
#include <gtest/gtest.h>

#include <cstdint>

#include "converter_rig.h"
#include "echo_modes.h"
#include "words.h"

namespace {

using convtest::ConverterRig;
using vxhost::EchoMode;

// Values whose bits must survive the crossing: signed zero, the smallest
// denormal, a quiet NaN with a payload, infinity, an ordinary value.
const uint32_t kBitPatterns[] = {0x80000000u, 0x00000001u, 0x7FC12345u, 0xFF800000u,
                                 0x40600000u /* 3.5 */};

class PanelToSignal : public ::testing::TestWithParam<EchoMode> {};

// panel_to_signal: the panel input reaches the audio output "Float"
// unchanged, reported changed at the clock of the pin update.
TEST_P(PanelToSignal, PanelToSignalCarriesTheBits) {
    ConverterRig rig("panel_to_signal.vxm", GetParam());
    rig.Open();
    rig.host.Run(64);
    for (uint32_t bits : kBitPatterns) {
        rig.Set(1, double(vxtest::FloatFromBits(bits)));  // panel input "Float"
        const uint32_t clock = rig.host.Clock();
        rig.host.Run(64);
        const float out = float(rig.host.GetPin("conv", "#2").value.number);
        EXPECT_EQ(vxtest::FloatBits(out), bits) << std::hex << bits;
        const auto reports = rig.host.GetTranscript().Requests(rig.conv.Id(), HM_PIN_STATUS);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().index, 1);  // audio-side index of the output
        EXPECT_EQ(reports.back().value, ST_CHANGED);
        EXPECT_EQ(reports.back().clock, clock);
    }
}

// Losing the panel input's wire sends 0.0 through to the audio output.
TEST_P(PanelToSignal, PanelToSignalDisconnectSendsZero) {
    ConverterRig rig("panel_to_signal.vxm", GetParam());
    rig.Open();
    rig.host.AddInstance(convtest::FixturePath(), "ctl");
    rig.host.OpenPanel("ctl");
    rig.host.ConnectPanel("ctl.Mirror", "conv.#1");
    rig.host.SetPanelValue("ctl", "Mirror", 2.25);
    rig.host.Run(64);
    EXPECT_EQ(rig.host.GetPin("conv", "#2").value.number, 2.25);
    rig.host.DisconnectPanel("ctl.Mirror", "conv.#1");
    rig.host.Run(64);
    EXPECT_EQ(rig.host.GetPin("conv", "#2").value.number, 0.0);
    EXPECT_EQ(rig.Get(0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(EchoModes, PanelToSignal, ::testing::ValuesIn(vxtest::kEchoModes),
                         [](const auto& info) { return vxtest::EchoModeName(info.param); });

}  // namespace
