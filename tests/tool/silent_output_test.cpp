// A recorded output that is 0 for the whole render: the render succeeds and
// writes it, and one warning names the output and where its silence starts:
// the furthest instance upstream, along wires that are all 0 too, and that
// instance's unwired inputs left at 0 V when there are at most five
// (wave_osc is silent while "Active" is at 0 V).
#include <cmath>

#include <gtest/gtest.h>

#include "midi_file.h"
#include "tool_harness.h"

namespace tooltest {
namespace {

std::string OscPath() { return std::string(VX_MODULE_DIR) + "/wave_osc.vxm"; }

TEST(ToolSilentOutput, WarnsNamingTheOutputAndLikelyCause) {
    if (!Exists(OscPath())) GTEST_SKIP() << "wave_osc not built";
    const std::string osc = R"("osc": {"module": ")" + OscPath() + "\"";
    const std::string f = R"("f": {"module": ")" + FixturePath() + "\"";
    // wave_osc's inputs of volts: Pitch (default 5 V), then Pulse Width,
    // Active, Sync Phase In, Soft Sync and Initial Phase (default 0 V).
    struct Case {
        const char* why;
        std::string instances;
        std::string rest;  // further members, each ending with ','
        std::string record;
        std::string warning;  // "" for none
    };
    const Case cases[] = {
        {"Active left at 0 V: five inputs at 0 V, a short list", osc + "}", "", "osc.Output",
         "warning: osc.Output is 0 for the whole render; osc: 'Pulse Width', 'Active', 'Sync "
         "Phase In', 'Soft Sync', 'Initial Phase' are unwired and 0 V\n"},
        {"Pitch at 0 V too: six are too many to point anywhere",
         osc + R"(, "pins": {"Pitch": 0}})", "", "osc.Output",
         "warning: osc.Output is 0 for the whole render\n"},
        {"Active on: sound, no warning", osc + R"(, "pins": {"Active": 5}})", "", "osc.Output",
         ""},
        // The fixture's inputs of volts: In (default 5 V), Gain (float,
        // default 2.5 V) and Extra In (default 0 V).
        {"a value set to 0 V is named", f + R"(, "pins": {"Gain": 0}})", "", "f.Out",
         "warning: f.Out is 0 for the whole render; f: 'Gain', 'Extra In' are unwired and 0 V\n"},
        {"a fed input is not left at 0 V", f + R"(, "pins": {"Gain": 0}})",
         R"("inputs": {"f.Extra In": {"wav": "zeros.wav"}},)", "f.Out",
         "warning: f.Out is 0 for the whole render; f: 'Gain' is unwired and 0 V\n"},
        {"a wired input is not left at 0 V",
         f + R"(, "pins": {"Gain": 0}}, "g": {"module": ")" + FixturePath() + "\"}",
         R"("wires": [["g.Out", "f.Extra In"]],)", "f.Out",
         "warning: f.Out is 0 for the whole render; f: 'Gain' is unwired and 0 V\n"},
        {"negative zeros are 0 too", f + R"(, "pins": {"Gain": 1}})",
         R"("inputs": {"f.In": {"wav": "negative_zeros.wav"}},)", "f.Out",
         "warning: f.Out is 0 for the whole render; f: 'Extra In' is unwired and 0 V\n"},
        {"one sample at the very end is not silence", f + R"(, "pins": {"Gain": 1}})",
         R"("inputs": {"f.In": {"wav": "last_sample.wav"}},)", "f.Out", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        WriteWav(dir / "zeros.wav", std::vector<float>(512, 0.0f), 44100);
        WriteWav(dir / "negative_zeros.wav", std::vector<float>(512, -0.0f), 44100);
        std::vector<float> last(512, 0.0f);
        last.back() = 1e-30f;  // small, but no denormal: flushing keeps it
        WriteWav(dir / "last_sample.wav", last, 44100);
        WriteText(dir / "p.json", "{" + c.rest + R"( "length": {"samples": 512},
            "instances": {)" + c.instances + R"(}, "record": [")" + c.record + "\"]}");
        const ToolResult r = RunTool({"render", dir / "p.json", "-o", dir / "out"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(WithoutProgress(r.err), c.warning);
        const Sound out = ReadWav(dir / ("out/" + c.record + ".wav"));
        ASSERT_EQ(out.samples.size(), 512u);
        size_t zeros = 0;
        for (float s : out.samples) zeros += s == 0.0f ? 1 : 0;
        EXPECT_EQ(zeros == out.samples.size(), !c.warning.empty()) << zeros;
    }
}

// Chains of three: the silence is followed back along the wires to the
// furthest instance whose outputs into the chain are all 0, and that
// instance is named with its own unwired inputs at 0 V. The fixture's Out is
// In x Gain: a Gain of 0 silences it and everything it alone feeds.
TEST(ToolSilentOutput, FollowsTheSilenceUpstreamToWhereItStarts) {
    if (!Exists(OscPath())) GTEST_SKIP() << "wave_osc not built";
    const std::string svf = std::string(VX_MODULE_DIR) + "/state_variable_filter.vxm";
    auto fixture = [](const std::string& name, const std::string& pins) {
        return "\"" + name + R"(": {"module": ")" + FixturePath() + R"(", "pins": {)" + pins +
               "}}";
    };
    struct Case {
        const char* why;
        std::string instances;
        std::string wires;
        std::string record;
        std::string warning;
        std::string inputs = "";  // further members, each ending with ','
    };
    const std::string keys = std::string(VX_MODULE_DIR) + "/midi_to_control.vxm";
    const Case cases[] = {
        {"osc without Active, through two filters",
         R"("osc": {"module": ")" + OscPath() +
             R"(", "pins": {"Pulse Width": 1, "Sync Phase In": 1, "Soft Sync": 1,
                             "Initial Phase": 1}},
            "svf1": {"module": ")" + svf + R"("}, "svf2": {"module": ")" + svf + "\"}",
         R"(["osc.Output", "svf1.Signal"], ["svf1.Lowpass", "svf2.Signal"])", "svf2.Lowpass",
         "warning: svf2.Lowpass is 0 for the whole render; the silence starts at osc: 'Active' "
         "is unwired and 0 V\n"},
        {"a silent fixture at the head of the chain",
         fixture("a", R"("Gain": 0)") + ", " + fixture("b", R"("Gain": 1, "Extra In": 1)") +
             ", " + fixture("c", R"("Gain": 1, "Extra In": 1)"),
         R"(["a.Out", "b.In"], ["b.Out", "c.In"])", "c.Out",
         "warning: c.Out is 0 for the whole render; the silence starts at a: 'Gain', 'Extra In' "
         "are unwired and 0 V\n"},
        {"a sounding wire into the middle is not followed",
         fixture("a", R"("Gain": 0)") + ", " + fixture("b", R"("Gain": 1)") + ", " +
             fixture("c", R"("Gain": 1, "Extra In": 1)") + ", " + fixture("d", ""),
         R"(["a.Out", "b.In"], ["d.Out", "b.Extra In"], ["b.Out", "c.In"])", "c.Out",
         "warning: c.Out is 0 for the whole render; the silence starts at a: 'Gain', 'Extra In' "
         "are unwired and 0 V\n"},
        {"the silence starts in the middle: its source sounds",
         fixture("a", "") + ", " + fixture("b", R"("Gain": 0, "Extra In": 1)") + ", " +
             fixture("c", R"("Gain": 1, "Extra In": 1)"),
         R"(["a.Out", "b.In"], ["b.Out", "c.In"])", "c.Out",
         "warning: c.Out is 0 for the whole render; the silence starts at b: 'Gain' is unwired "
         "and 0 V\n"},
        {"where it starts, too many inputs at 0 V to name",
         R"("osc": {"module": ")" + OscPath() + R"(", "pins": {"Pitch": 0}}, )" +
             fixture("b", R"("Gain": 1, "Extra In": 1)") + ", " +
             fixture("c", R"("Gain": 1, "Extra In": 1)"),
         R"(["osc.Output", "b.In"], ["b.Out", "c.In"])", "c.Out",
         "warning: c.Out is 0 for the whole render; the silence starts at osc\n"},
        {"two silent sources: the one further up is where it starts",
         fixture("x", R"("Gain": 0, "Extra In": 1)") + ", " + fixture("z", R"("Gain": 0)") +
             ", " + fixture("y", R"("Gain": 1, "Extra In": 1)") + ", " +
             fixture("c", R"("Gain": 1)"),
         R"(["x.Out", "c.In"], ["z.Out", "y.In"], ["y.Out", "c.Extra In"])", "c.Out",
         "warning: c.Out is 0 for the whole render; the silence starts at z: 'Gain', 'Extra In' "
         "are unwired and 0 V\n"},
        {"of two silent sources equally far, the first input's",
         fixture("x", R"("Gain": 0, "Extra In": 1)") + ", " + fixture("z", R"("Gain": 0)") +
             ", " + fixture("c", R"("Gain": 1)"),
         R"(["x.Out", "c.In"], ["z.Out", "c.Extra In"])", "c.Out",
         "warning: c.Out is 0 for the whole render; the silence starts at x: 'Gain' is unwired "
         "and 0 V\n"},
        {"a source with one sounding wire into the chain is not followed",
         R"("keys": {"module": ")" + keys + R"("}, "osc": {"module": ")" + OscPath() +
             R"(", "pins": {"Pulse Width": 1, "Sync Phase In": 1, "Soft Sync": 1}}, )" +
             fixture("c", R"("Gain": 1, "Extra In": 1)"),
         R"(["keys.Gate", "osc.Active"], ["keys.Pitch", "osc.Pitch"], ["osc.Output", "c.In"])",
         "c.Out",
         "warning: c.Out is 0 for the whole render; the silence starts at osc: 'Initial Phase' "
         "is unwired and 0 V\n",
         R"("inputs": {"keys.MIDI In": {"midi": "bend.mid"}},)"},
        {"the recorded instance silences it itself",
         fixture("a", "") + ", " + fixture("b", R"("Gain": 1, "Extra In": 1)") + ", " +
             fixture("c", R"("Gain": 0, "Extra In": 1)"),
         R"(["a.Out", "b.In"], ["b.Out", "c.In"])", "c.Out",
         "warning: c.Out is 0 for the whole render; c: 'Gain' is unwired and 0 V\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        // A pitch bend and no note: keys' Pitch moves while its Gate stays 0.
        vxtool::WriteMidiFile(dir / "bend.mid", {{0, 0x7F00E0}}, 44100, 512);
        WriteText(dir / "p.json", "{" + c.inputs + R"( "length": {"samples": 512},
            "instances": {)" + c.instances + R"(}, "wires": [)" + c.wires +
                                      R"(], "record": [")" + c.record + "\"]}");
        const ToolResult r = RunTool({"render", dir / "p.json", "-o", dir / "out"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(WithoutProgress(r.err), c.warning);
    }
}

}  // namespace
}  // namespace tooltest
