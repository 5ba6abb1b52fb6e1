// Signals that arrive while a render writes its files: SIGINT, SIGTERM and
// SIGHUP stop it and leave nothing behind (not even a temporary file or the
// folder it made), unless the user made the process ignore them.
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

const std::string kMisbehaving = std::string(VX_FIXTURE_DIR) + "/misbehaving_fixture.vxm";

// The module sends the tool SIGHUP in its first process call, while the
// output file is open.
std::string HangUpPatch() {
    return R"({"length": {"samples": 4096}, "instances": {"m": {"module": ")" + kMisbehaving +
           R"(", "pins": {"Misbehave": "Hang up"}}}, "record": ["m.Out"]})";
}

struct HangUpCase {
    const char* why;
    bool ignored;
    int exit_code;
    std::vector<std::string> outputs;  // the output folder's names afterwards
};

const HangUpCase kHangUps[] = {
    {"SIGHUP ends the render and leaves nothing", false, 128 + SIGHUP, {}},
    {"ignored SIGHUP (nohup) lets the render finish", true, 0, {"m.Out.wav"}},
};

TEST(ToolStopSignal, HangUpDuringTheRender) {
    for (const HangUpCase& c : kHangUps) {
        TempDir dir;
        WriteText(dir / "patch.json", HangUpPatch());
        RunOptions options;
        if (c.ignored) options.ignored_signals = {SIGHUP};
        const ToolResult r = RunTool({"render", dir / "patch.json", "-o", dir / "out"}, options);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.why << ": " << r.err;
        EXPECT_EQ(FolderNames(dir / "out"), c.outputs) << c.why;
        if (c.ignored) EXPECT_EQ(r.out, "wrote " + (dir / "out/m.Out.wav") + "\n") << c.why;
    }
}

}  // namespace
}  // namespace tooltest
