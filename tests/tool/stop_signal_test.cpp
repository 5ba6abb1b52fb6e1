// Signals that arrive while a render writes its files: SIGINT, SIGTERM and
// SIGHUP stop it and leave nothing behind (not even a temporary file or the
// folder it made), unless the user made the process ignore them; what a
// render killed outright left is removed by the next render into the folder.
// (A file-size limit, an ordinary write error, is a row of the bad-input
// table in bad_patch_test.cpp.)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

// A process that has ended: a child that exited at once.
pid_t EndedProcess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(ToolStopSignal, NextRenderRemovesTemporariesOfEndedProcessesOnly) {
    TempDir dir;
    WriteText(dir / "patch.json", R"({"length": {"samples": 64}, "instances": {"f": {"module": ")" +
                                      FixturePath() + R"("}}, "record": ["f.Out"]})");
    std::filesystem::create_directories(dir / "out");
    const std::string ended = std::to_string(EndedProcess());
    const std::string living = std::to_string(getpid());
    const std::vector<std::string> kept = {
        ".vxhost-" + living + "-0.tmp",  // another render's, still writing
        ".vxhost-" + ended + "-0.old",   // maybe the only copy of an earlier output
        // Not names the tool makes, though close:
        ".vxhost-x-0.tmp",
        ".vxhost-" + ended + "+-0.tmp",
        ".vxhost-" + ended + ".tmp",
        "vxhost-" + ended + "-0.tmp",
        ".vxhost-" + ended + "-0.tmp.wav",
    };
    for (const std::string& name : kept) WriteText(dir / ("out/" + name), "kept");
    WriteText(dir / ("out/.vxhost-" + ended + "-3.tmp"), "stale");
    // Every digit read: no process has the pid 999999999 (above any pid_max).
    WriteText(dir / "out/.vxhost-999999999-0.tmp", "stale");

    const ToolResult r = RunTool({"render", dir / "patch.json", "-o", dir / "out"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> expected = kept;
    expected.push_back("f.Out.wav");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(dir / "out"), expected);
}

}  // namespace
}  // namespace tooltest
