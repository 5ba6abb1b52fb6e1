// panel_to_signal, signal_to_panel and panel_route_by_bool through our host,
// and the converters' reading of long and non-ASCII list texts: floats
// cross between the panel and the audio side bit for bit, the one-way
// rules hold, and a list text longer than the buffers keeps whole items.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "converter_rig.h"
#include "echo_modes.h"

namespace {

using convtest::ConverterRig;
using vxhost::EchoMode;

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Values whose bits must survive the crossing: signed zero, the smallest
// denormal, a quiet NaN with a payload, infinity, an ordinary value.
const uint32_t kBitPatterns[] = {0x80000000u, 0x00000001u, 0x7FC12345u, 0xFF800000u,
                                 0x40600000u /* 3.5 */};

class SideCrossing : public ::testing::TestWithParam<EchoMode> {};

// panel_to_signal: the panel input reaches the audio output "Float"
// unchanged, reported changed at the clock of the pin update.
TEST_P(SideCrossing, PanelToSignalCarriesTheBits) {
    ConverterRig rig("panel_to_signal.vxm", GetParam());
    rig.Open();
    rig.host.Run(64);
    for (uint32_t bits : kBitPatterns) {
        rig.Set(1, double(FromBits(bits)));  // panel input "Float"
        const uint32_t clock = rig.host.Clock();
        rig.host.Run(64);
        const float out = float(rig.host.GetPin("conv", "#2").value.number);
        EXPECT_EQ(Bits(out), bits) << std::hex << bits;
        const auto reports = rig.host.GetTranscript().Requests(rig.conv.Id(), HM_PIN_STATUS);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().index, 1);  // audio-side index of the output
        EXPECT_EQ(reports.back().value, ST_CHANGED);
        EXPECT_EQ(reports.back().clock, clock);
    }
}

// Losing the panel input's wire sends 0.0 through to the audio output.
TEST_P(SideCrossing, PanelToSignalDisconnectSendsZero) {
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

// signal_to_panel: the audio input reaches the panel output unchanged (the
// host takes only finite values for an audio-side float input).
TEST_P(SideCrossing, SignalToPanelCarriesTheBits) {
    ConverterRig rig("signal_to_panel.vxm", GetParam());
    rig.Open();
    rig.host.Run(64);
    for (uint32_t bits : {0x80000000u, 0x00000001u, 0xC0600000u}) {
        rig.host.SetPinValue("conv", "#2", double(FromBits(bits)));  // audio input "Float"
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
TEST_P(SideCrossing, SignalToPanelAnswersAPushAfterAConnection) {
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

// panel_route_by_bool: Value goes to On or Off by Bool; the other output
// keeps its value, and each change writes exactly one output once.
TEST_P(SideCrossing, RouteByBool) {
    ConverterRig rig("panel_route_by_bool.vxm", GetParam());
    rig.Open();
    enum { BOOL_IN, VALUE, OFF, ON };
    auto writes = [&] { return std::vector<size_t>{rig.Writes(OFF), rig.Writes(ON)}; };
    rig.Set(BOOL_IN, 1);
    std::vector<size_t> before = writes();
    rig.Set(VALUE, 1.5);
    EXPECT_EQ(writes(), (std::vector<size_t>{before[0], before[1] + 1}));
    EXPECT_EQ(rig.Get(ON), 1.5f);
    EXPECT_EQ(rig.Get(OFF), 0.0f);
    before = writes();
    rig.Set(BOOL_IN, 0);
    EXPECT_EQ(writes(), (std::vector<size_t>{before[0] + 1, before[1]}));
    EXPECT_EQ(rig.Get(OFF), 1.5f);
    EXPECT_EQ(rig.Get(ON), 1.5f);
    rig.Set(VALUE, -3.0);
    EXPECT_EQ(rig.Get(OFF), -3.0f);
    EXPECT_EQ(rig.Get(ON), 1.5f);
    // Its audio side asks to sleep at open and on every call.
    rig.host.Run(128);
    EXPECT_FALSE(rig.host.GetTranscript().Requests(rig.conv.Id(), HM_SLEEP).empty());
}

INSTANTIATE_TEST_SUITE_P(EchoModes, SideCrossing, ::testing::ValuesIn(vxtest::kEchoModes),
                         [](const auto& info) { return vxtest::EchoModeName(info.param); });

// ---- List texts longer than the buffers ----

// Items "item00000", "item00001", ... (nine characters and a comma), cut to
// exactly `units` characters.
std::string LongList(size_t units) {
    std::string text;
    for (int i = 0; text.size() < units; ++i) {
        char item[16];
        std::snprintf(item, sizeof item, "item%05d,", i);
        text += item;
    }
    text.resize(units);
    return text;
}

// The value of the last item panel_value_to_choice has read (by Index, a
// position far past the end picks the last item).
float LastItemValue(const std::string& list) {
    ConverterRig rig("panel_value_to_choice.vxm", EchoMode::DuringWrite);
    rig.Open();
    rig.AttachList(list);
    rig.Set(3, 1);  // "Choose by " Index
    rig.Set(4, 0);  // unchecked
    rig.Set(1, 5000.0);
    return rig.Get(2);
}

TEST(ListText, LongTextsKeepWholeItems) {
    // A text of up to 999 units fits (terminator included): every item, the
    // last one as far as it goes. A longer one is read to 999 units and cut
    // after the last whole item: item 99 ends at unit 999 but its comma
    // does not fit, so it is dropped.
    EXPECT_EQ(LastItemValue(LongList(998)), 99.0f);
    EXPECT_EQ(LastItemValue(LongList(999)), 99.0f);
    EXPECT_EQ(LastItemValue(LongList(1000)), 98.0f);
    EXPECT_EQ(LastItemValue(LongList(1500)), 98.0f);
}

TEST(ListText, NonAsciiItems) {
    EXPECT_EQ(LastItemValue("\xc3\x9cnic\xc3\xb6" "de=3,\xe2\x82\xac=7"), 7.0f);
    EXPECT_EQ(LastItemValue("\xff\xfe,\x80"), 1.0f);
}

}  // namespace
