// midi_output_select driven through our host, its MIDI outputs recorded:
// the routing table over repeated outputs, selections out of range, and no
// outputs at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "module_rig.h"
#include "recorded_midi.h"

namespace {

using midi_test::Recorded;
using midi_test::Sent;

// Three outputs: "MIDI Out", "spare" and one repeated copy of "spare" (pin
// count 5). Output k is pin k + 1.
TEST(MidiOutputSelect, RoutingTable) {
    vxhost::InstanceOptions options;
    options.repeat_count = 1;
    const struct {
        int select;
        int output;  // 0: dropped
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {99, 0}};
    for (const auto& c : cases) {
        vxtest::ModuleRig rig("midi_output_select.vxm", vxtest::RigConfig(), options);
        ASSERT_EQ(rig.module.Audio().PinCountAnswer(), 5);
        rig.Set("Select", c.select);
        const char* outputs[] = {"#2", "#3", "#4"};
        for (const char* out : outputs) rig.host.RecordMidi("m", out);
        rig.host.SendMidi("m", "MIDI In", 9, 0x7F3C90);
        rig.host.Run(64);
        for (int k = 1; k <= 3; ++k) {
            const Sent expected = k == c.output ? Sent{{9, 0x7F3C90}} : Sent{};
            EXPECT_EQ(Recorded(rig.host, "m", outputs[k - 1]), expected)
                << "select " << c.select << " output " << k;
        }
    }
}

// Selections outside the list's range 0 to 99, delivered raw: a negative
// one names no output, one past the outputs switches the routing off.
TEST(MidiOutputSelect, SelectOutsideTheListDropsEverything) {
    vxhost::InstanceOptions options;
    options.repeat_count = 1;  // three outputs
    for (int select : {-1, -2, -32768, 100, 32767}) {
        vxtest::ModuleRig rig("midi_output_select.vxm", vxtest::RigConfig(), options);
        rig.host.SetPinValueUnchecked("m", "Select", select);
        rig.host.SendMidi("m", "MIDI In", 9, 0x7F3C90);
        rig.host.Run(64);
        EXPECT_TRUE(rig.Requests(HM_SEND_MIDI).empty()) << select;
    }
}

TEST(MidiOutputSelect, SelectPastTheOutputsSwitchesOffForGood) {
    vxtest::ModuleRig rig("midi_output_select.vxm");  // two outputs
    rig.host.RecordMidi("m", "MIDI Out");
    rig.host.RecordMidi("m", "spare");
    rig.Set("Select", 4);
    rig.host.SendMidi("m", "MIDI In", 3, 0x000090);
    rig.host.Run(64);
    rig.Set("Select", 2);
    rig.host.SendMidi("m", "MIDI In", 70, 0x000190);
    rig.host.Run(64);
    EXPECT_TRUE(Recorded(rig.host, "m", "MIDI Out").empty());
    EXPECT_EQ(Recorded(rig.host, "m", "spare"), (Sent{{70, 0x000190}}));
}

TEST(MidiOutputSelect, NoOutputsNothingLeaves) {
    vxtest::ModuleRig rig("midi_output_select.vxm");
    rig.module.Audio().SetPinCountAnswer(2);  // no outputs
    rig.host.SendMidi("m", "MIDI In", 3, 0x000090);
    rig.host.Run(64);
    EXPECT_TRUE(rig.Requests(HM_SEND_MIDI).empty());
}

}  // namespace
