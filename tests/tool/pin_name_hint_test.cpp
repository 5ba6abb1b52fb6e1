// A pin name that a patch gets wrong: the render still fails (names match
// exactly), and the error line points to the name meant, or lists the
// instance's pins when no name is near.
#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

TEST(ToolPinNameHint, WrongPinNameSaysWhichWasMeant) {
    const std::string fixture = R"("f": {"module": ")" + FixturePath() + "\"";
    const std::string midi = std::string(VX_MODULE_DIR) + "/values_to_midi.vxm";
    struct Case {
        const char* why;
        std::string instances;  // members of "instances"
        std::string rest;       // further members of the patch, each ending with ','
        std::string expected;   // the error line after "error: <patch>: "
    };
    const Case cases[] = {
        {"a trailing space left out", R"("m": {"module": ")" + midi +
                                          R"(", "pins": {"Trigger MIDI from": 1}})",
         R"("record": ["m.MIDI Out"],)",
         "instances.m.pins[\"Trigger MIDI from\"]: value m.Trigger MIDI from: instance 'm' has "
         "no pin 'Trigger MIDI from'; did you mean 'Trigger MIDI from '? (the names differ "
         "only in spaces at the ends)"},
        {"letter case", fixture + R"(, "pins": {"gain": 1}})", R"("record": ["f.Out"],)",
         "instances.f.pins.gain: value f.gain: instance 'f' has no pin 'gain'; did you mean "
         "'Gain'? (the names differ only in case)"},
        {"a typing slip in a wire", fixture + "}, " + R"("g": {"module": ")" + FixturePath() + "\"}",
         R"("wires": [["f.Otu", "g.In"]], "record": ["g.Out"],)",
         "wires[0]: wire f.Otu -> g.In: instance 'f' has no pin 'Otu'; did you mean 'Out'?"},
        {"an input", fixture + "}", R"("inputs": {"f.Inn": {"saw": {"hz": 1, "volts": 1}}},
             "record": ["f.Out"],)",
         "inputs[\"f.Inn\"]: feed f.Inn: instance 'f' has no pin 'Inn'; did you mean 'In'?"},
        {"nothing near: the pins", fixture + "}", R"("record": ["f.Nope"],)",
         "record[0]: pin f.Nope: instance 'f' has no pin 'Nope'; its pins: 'In', 'Panel', "
         "'Out', 'Gain', 'Mode', 'Count', 'Flag', 'Name', 'MIDI In', 'MIDI Out', 'Extra In'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.instances.find("values_to_midi") != std::string::npos && !Exists(midi)) continue;
        TempDir dir;
        WriteText(dir / "p.json", "{" + c.rest + R"( "length": {"samples": 64},
            "instances": {)" + c.instances + "}}");
        const ToolResult r = RunTool({"render", dir / "p.json"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "error: " + (dir / "p.json") + ": " + c.expected + "\n");
        EXPECT_FALSE(Exists(dir / "renders"));
    }
}

}  // namespace
}  // namespace tooltest
