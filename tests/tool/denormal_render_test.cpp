// `vxhost render` flushes denormals during process calls unless given
// --keep-denormals. Oracle: the fixture's "Out" = "In" x "Gain" (2.5) with a
// denormal input: zero when flushed, the denormal product when kept.
#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

// "In" holds 1e-38 V, the sample 1e-39: a denormal.
std::string DenormalPatch() {
    return R"({"sample_rate": 48000, "block_size": 64, "length": {"samples": 64},
               "instances": {"f": {"module": ")" +
           FixturePath() + R"(", "pins": {"In": 1e-38}}}, "record": ["f.Out"]})";
}

float RenderedFirstSample(const std::vector<std::string>& extra) {
    TempDir dir;
    WriteText(dir / "patch.json", DenormalPatch());
    std::vector<std::string> args = {"render", dir / "patch.json", "-o", dir / "out"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const Sound out = ReadWav(dir / "out/f.Out.wav");
    return out.samples.empty() ? -1.0f : out.samples[0];
}

TEST(ToolRender, DenormalsAreFlushedUnlessKept) {
    EXPECT_EQ(RenderedFirstSample({}), 0.0f);
    EXPECT_EQ(RenderedFirstSample({"--keep-denormals"}), 1e-39f * 2.5f);
}

}  // namespace
}  // namespace tooltest
