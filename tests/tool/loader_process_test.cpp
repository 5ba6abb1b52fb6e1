// The processes `vxhost info` and `vxhost list` load deliverables in: their
// answers come whole, whatever their size; no descriptor stays open; none
// stays behind, whatever the deliverable starts while it is loaded and
// however the tool ends. A deliverable that forks a process that never ends
// (tests/fixtures/loading_fixture.cpp) is described at once, and that
// process ends with its loader; one that forks and then crashes is reported
// as crashed at once; SIGINT, SIGTERM and SIGHUP while loaders hang end the
// tool, with the signal's status, and the loaders with it (unless the tool
// was started ignoring the signal). The processes are
// found by their command line, which names the test's own folder.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_load.h"
#include "tool_error.h"
#include "tool_harness.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string LoadingFixture(const std::string& way) {
    return std::string(VX_FIXTURE_DIR) + "/loading/loading_" + way + ".vxm";
}

std::string ReadProcFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Processes other than this one whose command line holds text, zombies
// (ended, not yet reaped) left out.
std::vector<pid_t> ProcessesNaming(const std::string& text) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0 || pid == getpid()) continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        std::string command = ReadProcFile(folder + "/cmdline");
        for (char& c : command)
            if (c == '\0') c = ' ';
        if (command.find(text) == std::string::npos) continue;
        // "pid (name) S ...": the state follows the name's closing bracket.
        const std::string stat = ReadProcFile(folder + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
            continue;
        found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Waits (at most 10 s: a generous bound, for a process killed a moment ago)
// until no process names text; kills what is left, so that a failed test
// leaves nothing behind either.
std::vector<pid_t> LeftAfterAWhile(const std::string& text) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    std::vector<pid_t> left = ProcessesNaming(text);
    while (!left.empty() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = ProcessesNaming(text);
    }
    for (pid_t pid : left) kill(pid, SIGKILL);
    return left;
}

// The answer travels through a pipe with its length: any bytes, more than
// the pipe holds at once, or none at all, arrive as they were given; an
// error arrives as its message.
TEST(ToolChildLoad, AnswersOfEverySizeArriveWhole) {
    for (size_t size : {size_t(0), size_t(1), size_t(65536 + 5), size_t(1) << 20}) {
        std::string text(size, '\0');
        for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7 + i / 256);
        EXPECT_EQ(vxtool::DescribeInChild("any", [&text] { return text; }), text) << size;
    }
    try {
        vxtool::DescribeInChild("any", []() -> std::string { throw vxtool::ToolError("any: why"); });
        ADD_FAILURE() << "no error";
    } catch (const vxtool::ToolError& e) {
        EXPECT_STREQ(e.what(), "any: why");
    }
}

// Each loader's pipe is closed once the loader has answered or crashed: a
// folder of many more deliverables than the tool may open descriptors, half
// of them crashing, is listed whole.
TEST(ToolLoaderProcess, ListClosesEveryLoadersPipe) {
    TempDir dir;
    const size_t limit = vxtool::LoaderLimit() + 16;
    std::vector<std::string> expected;
    for (size_t i = 0; i < 2 * limit; ++i) {
        const std::string path = dir / ("f" + std::to_string(1000 + i) + ".vxm");
        const bool crashes = i % 2 == 1;
        fs::copy_file(crashes ? LoadingFixture("crash_in_properties") : FixturePath(), path);
        expected.push_back(path + (crashes ? "  error: ended by signal 6 (Aborted) while loading"
                                           : "  name \"Fixture\"  id \"test:fixture\""));
    }
    RunOptions options;
    options.open_file_limit = limit;
    const ToolResult r = RunTool({"list", dir.Path()}, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Lines(r.out), expected);
}

// With only the three standard descriptors and one more open, the pipe
// cannot be made: one error line, no process.
TEST(ToolLoaderProcess, NoDescriptorForThePipeIsOneErrorLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own beyond the limit";
#endif
    RunOptions options;
    options.open_file_limit = 4;
    const ToolResult r = RunTool({"info", FixturePath()}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: " + FixturePath() +
                         ": cannot start a process to load it: Too many open files\n");
}

struct ForkCase {
    const char* way;
    const char* command;  // info (of the deliverable) or list (of its folder)
    int exit_code;
    std::string out_line;  // a line of standard output, "@" the path
    std::string err;       // all of standard error, "@" the path
};

std::string At(std::string text, const std::string& path) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, path);
    return text;
}

const ForkCase kForks[] = {
    {"fork_in_properties", "info", 0, "name:               \"Loading\"", ""},
    {"fork_in_properties", "list", 0, "@  name \"Loading\"  id \"test:loading\"", ""},
    {"fork_then_crash", "info", 1, "", "error: @: ended by signal 6 (Aborted) while loading\n"},
    {"fork_then_crash", "list", 0, "@  error: ended by signal 6 (Aborted) while loading", ""},
};

TEST(ToolLoaderProcess, DeliverableThatForksIsAnsweredAndItsProcessEnds) {
    for (const ForkCase& c : kForks) {
        TempDir dir;
        const std::string path = dir / "forks.vxm";
        fs::copy_file(LoadingFixture(c.way), path);
        const bool info = std::string(c.command) == "info";
        const std::string what = std::string(c.way) + " " + c.command;
        const auto start = Clock::now();
        const ToolResult r = RunTool({c.command, info ? path : dir.Path()});
        // Seen at once, not when the loader's time is up.
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        EXPECT_LT(took.count(), vxtool::kChildAnswerSeconds * 1000 / 2) << what << ", ms";
        EXPECT_EQ(r.exit_code, c.exit_code) << what << ": " << r.err;
        EXPECT_EQ(r.err, At(c.err, path)) << what;
        if (!c.out_line.empty())
            EXPECT_NE(r.out.find(At(c.out_line, path) + "\n"), std::string::npos)
                << what << ": " << r.out;
        EXPECT_EQ(LeftAfterAWhile(dir.Path()), std::vector<pid_t>{}) << what;
    }
}

// Starts vxhost with args, its output thrown away, the three stop signals
// at their default action (whatever this test process has) but ignored (as
// nohup ignores SIGHUP), when not 0.
pid_t StartTool(const std::vector<std::string>& args, int ignored = 0) {
    std::vector<std::string> text{VXHOST_EXE};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until execv.
        for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, s == ignored ? SIG_IGN : SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
            dup2(null, STDERR_FILENO) < 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

struct StopCase {
    const char* command;
    int hanging;  // deliverables that never answer
    int signal;
    bool ignored = false;  // the tool was started ignoring the signal
};

const StopCase kStops[] = {
    {"info", 1, SIGINT}, {"info", 1, SIGTERM}, {"info", 1, SIGHUP},
    {"list", 3, SIGINT}, {"list", 3, SIGTERM}, {"list", 3, SIGHUP},
    // Ignored, it changes nothing (a second of it is watched); SIGTERM then
    // ends the tool.
    {"info", 1, SIGHUP, true},
};

TEST(ToolLoaderProcess, StopSignalEndsTheToolAndItsLoaders) {
    for (const StopCase& c : kStops) {
        const std::string what = std::string(c.command) + " " + strsignal(c.signal);
        TempDir dir;
        for (int i = 0; i < c.hanging; ++i)
            fs::copy_file(LoadingFixture("hang_in_properties"),
                          dir / ("hang_" + std::to_string(i) + ".vxm"));
        const std::string target =
            std::string(c.command) == "info" ? dir / "hang_0.vxm" : dir.Path();
        const pid_t tool = StartTool({c.command, target}, c.ignored ? c.signal : 0);
        ASSERT_GT(tool, 0);
        // The tool and one loader for each hanging deliverable.
        const auto give_up = Clock::now() + std::chrono::seconds(10);
        while (ProcessesNaming(dir.Path()).size() < size_t(1 + c.hanging) &&
               Clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ProcessesNaming(dir.Path()).size(), size_t(1 + c.hanging)) << what;

        kill(tool, c.signal);
        int status = 0;
        if (c.ignored) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            EXPECT_EQ(waitpid(tool, &status, WNOHANG), 0) << what << ": ended";
            EXPECT_EQ(ProcessesNaming(dir.Path()).size(), size_t(1 + c.hanging)) << what;
            kill(tool, SIGTERM);
        }
        const int ends_it = c.ignored ? SIGTERM : c.signal;
        pid_t ended = 0;
        const auto end = Clock::now() + std::chrono::seconds(5);
        while ((ended = waitpid(tool, &status, WNOHANG)) == 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended != tool) {
            ADD_FAILURE() << what << ": the tool did not end within 5 s";
            kill(tool, SIGKILL);
            waitpid(tool, &status, 0);
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ends_it)
            << what << ": status " << status;
        EXPECT_EQ(LeftAfterAWhile(dir.Path()), std::vector<pid_t>{}) << what;
    }
}

}  // namespace
}  // namespace tooltest
