// The example patch of wave_osc, rendered by the vxhost tool on a machine
// without a table file: a swept, filtered saw, with the table file and its
// check file written into the system directory that VX_SYSTEM_DIR names
// (never the user's).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "tool_harness.h"

namespace {

using tooltest::TempDir;

TEST(WaveOscExample, SweepRendersWithAFreshTableFile) {
    TempDir system, out;
    setenv("VX_SYSTEM_DIR", system.Path().c_str(), 1);
    const tooltest::ToolResult r =
        tooltest::RunTool({"render", std::string(VX_EXAMPLES_DIR) + "/wave_osc_sweep.json",
                           "--modules", VX_MODULE_DIR, "-o", out.Path()});
    unsetenv("VX_SYSTEM_DIR");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(tooltest::FolderNames(system.Path()),
              (std::vector<std::string>{"VAROza.crc", "VAROza.dat"}));
    const tooltest::Sound sound = tooltest::ReadWav(out / "svf.Lowpass.wav");
    ASSERT_EQ(sound.samples.size(), 4u * 44100u);
    // The cutoff rises over the four seconds: the last second is far
    // louder than the first, and nothing blows up.
    auto rms = [&sound](size_t second) {
        double sum = 0;
        for (size_t i = second * 44100; i < (second + 1) * 44100; ++i) {
            EXPECT_TRUE(std::isfinite(sound.samples[i]));
            sum += double(sound.samples[i]) * sound.samples[i];
        }
        return std::sqrt(sum / 44100);
    };
    EXPECT_GT(rms(3), 4 * rms(0));
    EXPECT_LT(rms(3), 1.0);
}

}  // namespace
