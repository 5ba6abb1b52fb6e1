// A recorded output that is 0 for the whole render: the render succeeds and
// writes it, and one warning names the output and, when there are at most
// five, the instance's unwired inputs left at 0 V (wave_osc is silent while
// "Active" is at 0 V). Only the recorded instance's own inputs are named.
#include <cmath>

#include <gtest/gtest.h>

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
         "warning: osc.Output is 0 for the whole render; osc's unwired inputs at 0 V: 'Pulse "
         "Width', 'Active', 'Sync Phase In', 'Soft Sync', 'Initial Phase'\n"},
        {"Pitch at 0 V too: six are too many to point anywhere",
         osc + R"(, "pins": {"Pitch": 0}})", "", "osc.Output",
         "warning: osc.Output is 0 for the whole render\n"},
        {"Active on: sound, no warning", osc + R"(, "pins": {"Active": 5}})", "", "osc.Output",
         ""},
        // The fixture's inputs of volts: In (default 5 V), Gain (float,
        // default 2.5 V) and Extra In (default 0 V).
        {"a value set to 0 V is named", f + R"(, "pins": {"Gain": 0}})", "", "f.Out",
         "warning: f.Out is 0 for the whole render; f's unwired inputs at 0 V: 'Gain', 'Extra "
         "In'\n"},
        {"a fed input is not left at 0 V", f + R"(, "pins": {"Gain": 0}})",
         R"("inputs": {"f.Extra In": {"wav": "zeros.wav"}},)", "f.Out",
         "warning: f.Out is 0 for the whole render; f's unwired inputs at 0 V: 'Gain'\n"},
        {"a wired input is not left at 0 V",
         f + R"(, "pins": {"Gain": 0}}, "g": {"module": ")" + FixturePath() + "\"}",
         R"("wires": [["g.Out", "f.Extra In"]],)", "f.Out",
         "warning: f.Out is 0 for the whole render; f's unwired inputs at 0 V: 'Gain'\n"},
        {"negative zeros are 0 too", f + R"(, "pins": {"Gain": 1}})",
         R"("inputs": {"f.In": {"wav": "negative_zeros.wav"}},)", "f.Out",
         "warning: f.Out is 0 for the whole render; f's unwired inputs at 0 V: 'Extra In'\n"},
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

}  // namespace
}  // namespace tooltest
