// midi_merge_select driven through our host, its MIDI output recorded: the
// routing table, and selections outside the list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "module_rig.h"
#include "recorded_midi.h"

namespace {

using midi_test::Recorded;
using midi_test::Sent;

TEST(MidiMergeSelect, RoutingTable) {
    const struct {
        const char* select;
        bool a, b;
    } cases[] = {{"A", true, false}, {"B", false, true}, {"A+B", true, true}, {"Off", false, false}};
    for (const auto& c : cases) {
        vxtest::ModuleRig rig("midi_merge_select.vxm");
        rig.Set("Select", c.select);
        rig.host.RecordMidi("m", "MIDI Out");
        // Interleaved, each with its own clock; B's first arrives first.
        rig.host.SendMidi("m", "MIDI In B", 5, 0x401090);
        rig.host.SendMidi("m", "MIDI In A", 7, 0x402090);
        rig.host.SendMidi("m", "MIDI In B", 7, 0x403080);
        rig.host.SendMidi("m", "MIDI In A", 30, 0x0001F8);
        rig.host.Run(64);
        Sent expected;
        if (c.b) expected.push_back({5, 0x401090});
        if (c.a) expected.push_back({7, 0x402090});
        if (c.b) expected.push_back({7, 0x403080});
        if (c.a) expected.push_back({30, 0x0001F8});
        EXPECT_EQ(Recorded(rig.host, "m", "MIDI Out"), expected) << c.select;
    }
}

// Selections outside the list, as a host can deliver them raw: "Off, or
// any other value" drops every message.
TEST(MidiMergeSelect, SelectOutsideTheListDropsEverything) {
    for (int select : {4, 5, -1, 32767, -32768}) {
        vxtest::ModuleRig rig("midi_merge_select.vxm");
        rig.host.SetPinValueUnchecked("m", "Select", select);
        rig.host.RecordMidi("m", "MIDI Out");
        rig.host.SendMidi("m", "MIDI In A", 5, 0x401090);
        rig.host.SendMidi("m", "MIDI In B", 7, 0x402090);
        rig.host.Run(64);
        EXPECT_TRUE(Recorded(rig.host, "m", "MIDI Out").empty()) << select;
    }
}

}  // namespace
