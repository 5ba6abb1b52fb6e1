// signal_to_panel through our host, in each of the host's echo modes: an audio-side
// float crosses to the panel bit for bit, and the one-way rule answers a push
// after a connection change.
#include <gtest/gtest.h>

#include <cstdint>

#include "converter_rig.h"
#include "echo_modes.h"
#include "words.h"

namespace {

using convtest::ConverterRig;
using vxhost::EchoMode;

class SignalToPanel : public ::testing::TestWithParam<EchoMode> {};

// signal_to_panel: the audio input reaches the panel output unchanged (the
// host takes only finite values for an audio-side float input).
TEST_P(SignalToPanel, SignalToPanelCarriesTheBits) {
    ConverterRig rig("signal_to_panel.vxm", GetParam());
    rig.Open();
    rig.host.Run(64);
    for (uint32_t bits : {0x80000000u, 0x00000001u, 0xC0600000u}) {
        // audio input "Float"
        rig.host.SetPinValue("conv", "#2", double(vxtest::FloatFromBits(bits)));
        rig.host.Run(64);
        EXPECT_EQ(rig.host.GetPanelWord("conv", "#3"), bits) << std::hex << bits;
    }
    rig.host.SetPinValue("conv", "#2", -2.0);
    rig.host.Run(64);
    EXPECT_EQ(rig.Get(3), -2.0f);
}

// After a connection changes, the first value pushed into the panel output
// from outside is answered by zeroing it and "DSP 2 GUI - In"; later ones
// are ignored (one-way), until a new value arrives from the audio side.
TEST_P(SignalToPanel, SignalToPanelAnswersAPushAfterAConnection) {
    ConverterRig rig("signal_to_panel.vxm", GetParam());
    rig.Open();
    rig.host.AddInstance(convtest::FixturePath(), "ctl");
    rig.host.OpenPanel("ctl");
    rig.host.SetPinValue("conv", "#2", 4.0);
    rig.host.Run(64);
    rig.host.ConnectPanel("conv.#3", "ctl.Level");
    rig.Set(3, 1.5);
    EXPECT_EQ(rig.Get(3), 0.0f);
    EXPECT_EQ(rig.Get(1), 0.0f);
    rig.Set(3, 2.5);
    EXPECT_EQ(rig.Get(3), 2.5f);  // ignored: nothing answers it
    rig.host.SetPinValue("conv", "#2", -1.0);
    rig.host.Run(64);
    EXPECT_EQ(rig.Get(3), -1.0f);
}

INSTANTIATE_TEST_SUITE_P(EchoModes, SignalToPanel, ::testing::ValuesIn(vxtest::kEchoModes),
                         [](const auto& info) { return vxtest::EchoModeName(info.param); });

}  // namespace
