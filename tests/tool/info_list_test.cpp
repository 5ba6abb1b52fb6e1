// `vxhost info` and `vxhost list` on built deliverables. The fixture's pin
// table is the one its header comment gives; for every deliverable the table
// is the host library's description of it.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "child_load.h"
#include "info.h"
#include "tool_harness.h"
#include "vx_host/host.h"
#include "vx_host/module_description.h"
#include "vx_host/values.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

// A pin row of the info table: its cells (the table separates cells by at
// least two spaces; names and texts hold single spaces only).
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    size_t at = line.find_first_not_of(' ');
    while (at != std::string::npos) {
        const size_t gap = line.find("  ", at);
        cells.push_back(line.substr(at, gap == std::string::npos ? gap : gap - at));
        at = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
    }
    return cells;
}

// The rows of the pin table by declaration index.
std::map<std::string, std::vector<std::string>> PinRows(const std::string& out) {
    std::map<std::string, std::vector<std::string>> rows;
    bool in_table = false;
    for (const std::string& line : Lines(out)) {
        const auto cells = Cells(line);
        if (!cells.empty() && cells[0] == "decl") {
            in_table = true;
            continue;
        }
        if (in_table && !cells.empty()) rows[cells[0]] = cells;
    }
    return rows;
}

using Row = std::vector<std::string>;

TEST(ToolInfo, FixtureIdentityAndPinTableAsDeclared) {
    const ToolResult r = RunTool({"info", FixturePath()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\"Fixture\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"test:fixture\""), std::string::npos) << r.out;
    // The about text's second line is indented under its first.
    EXPECT_NE(r.out.find("about:              \"Test fixture\n"
                         "                     for the host\"\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("interface version:  2230"), std::string::npos) << r.out;

    // decl, audio, panel, name, direction, type, default, list, flags: the
    // fixture's header table. "Panel" is panel-only, so the audio-side
    // numbering skips it from then on.
    const std::map<std::string, Row> expected = {
        {"0", {"0", "0", "0", "\"In\"", "in", "audio", "\"5\"", "-", "-"}},
        {"1", {"1", "-", "1", "\"Panel\"", "in", "float", "-", "-", "UI_COMMUNICATION"}},
        {"2", {"2", "1", "2", "\"Out\"", "out", "audio", "-", "-", "-"}},
        {"3", {"3", "2", "3", "\"Gain\"", "in", "float", "\"2.5\"", "-",
               "UI_COMMUNICATION|ALSO_DSP"}},
        {"4", {"4", "3", "4", "\"Mode\"", "setting", "choice", "\"5\"", "\"Off,On,Half=5\"", "-"}},
        {"5", {"5", "4", "5", "\"Count\"", "setting", "int", "\"7\"", "-", "-"}},
        {"6", {"6", "5", "6", "\"Flag\"", "in", "bool", "\"1\"", "-", "-"}},
        {"7", {"7", "6", "7", "\"Name\"", "setting", "text", "\"hello\"", "-", "-"}},
        {"8", {"8", "7", "8", "\"MIDI In\"", "in", "midi", "-", "-", "-"}},
        {"9", {"9", "8", "9", "\"MIDI Out\"", "out", "midi", "-", "-", "-"}},
        {"10", {"10", "9", "10", "\"Extra In\"", "in", "audio", "\"0\"", "-", "REPEATING"}},
    };
    EXPECT_EQ(PinRows(r.out), expected) << r.out;
}

TEST(ToolInfo, Revision2150GivesEveryDeclaredPinAnAudioIndex) {
    const ToolResult r = RunTool({"info", Fixture2150Path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("interface version:  2150"), std::string::npos) << r.out;
    const auto rows = PinRows(r.out);
    ASSERT_EQ(rows.size(), 11u) << r.out;
    for (const auto& [decl, row] : rows) {
        ASSERT_GE(row.size(), 3u);
        EXPECT_EQ(row[1], decl) << "audio index of pin " << decl;
        EXPECT_EQ(row[2], decl) << "panel index of pin " << decl;
    }
}

// The row `vxhost info` prints for a pin as the host library describes it:
// indices ("-" for none), quoted texts ("-" for none), and the words for
// direction, type and flags (those words are pinned down above, in
// FixtureIdentityAndPinTableAsDeclared).
Row ExpectedRow(const vxhost::PinInfo& pin) {
    const auto index = [](int32_t i) { return i < 0 ? std::string("-") : std::to_string(i); };
    const auto quoted = [](bool has, const std::string& text) {
        return has ? "\"" + text + "\"" : std::string("-");
    };
    return {index(pin.declaration_index), index(pin.audio_index), index(pin.panel_index),
            quoted(true, pin.name), vxhost::DirectionName(pin.direction),
            vxhost::DataTypeName(pin.datatype), quoted(pin.has_default, pin.default_text),
            quoted(pin.has_extra, pin.extra), vxtool::PinFlagWords(pin.flags)};
}

// Whatever the deliverable, the table holds one row per pin the host
// library's DescribeModule reports, in its words.
TEST(ToolInfo, PinTableIsTheHostsDescription) {
    std::vector<std::string> paths = {FixturePath(), Fixture2150Path()};
    if (Exists(SvfPath())) paths.push_back(SvfPath());  // the filter only when it is built
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const ToolResult r = RunTool({"info", path});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const vxhost::ModuleDescription d = vxhost::DescribeModule(path);
        EXPECT_NE(r.out.find("pins:               " + std::to_string(d.pins.size()) + "\n"),
                  std::string::npos)
            << r.out;
        std::map<std::string, Row> expected;
        for (const vxhost::PinInfo& pin : d.pins)
            expected[std::to_string(pin.declaration_index)] = ExpectedRow(pin);
        EXPECT_EQ(PinRows(r.out), expected) << r.out;
    }
}

TEST(ToolInfo, FileThatIsNotAModuleIsOneErrorLine) {
    TempDir dir;
    WriteText(dir / "fake.vxm", "not a library");
    ASSERT_EQ(mkfifo((dir / "pipe.vxm").c_str(), 0644), 0);  // opening it would wait forever
    fs::create_directory(dir / "folder.vxm");
    for (const std::string& path :
         {dir / "fake.vxm", dir / "missing.vxm", dir / "pipe.vxm", dir / "folder.vxm"}) {
        const ToolResult r = RunTool({"info", path});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("error: " + path + ": ", 0), 0u) << r.err;
    }
}

// The deliverables of tests/fixtures/loading_fixture.cpp, each loaded in a
// child process: what it did to the child, named in the one error line.
std::string LoadingFixture(const std::string& way) {
    return std::string(VX_FIXTURE_DIR) + "/loading/loading_" + way + ".vxm";
}

struct LoadingCase {
    const char* way;
    const char* outcome;
};

const LoadingCase kExitsAndCrashes[] = {
    {"exit_in_constructor", "exited with status 0 while loading"},
    {"exit_in_properties", "exited with status 0 while loading"},
    {"exit_in_thread", "exited with status 0 while loading"},
    {"crash_in_properties", "ended by signal 6 (Aborted) while loading"},
};

TEST(ToolInfo, DeliverableThatExitsOrCrashesWhileLoadedIsOneErrorLine) {
    for (const LoadingCase& c : kExitsAndCrashes) {
        const std::string path = LoadingFixture(c.way);
        const ToolResult r = RunTool({"info", path});
        EXPECT_EQ(r.exit_code, 1) << c.way;
        EXPECT_EQ(r.out, "") << c.way;
        EXPECT_EQ(r.err, "error: " + path + ": " + c.outcome + "\n") << c.way;
    }
}

TEST(ToolCommandLine, MistakesExitWithTwo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"info"}, {"render"}, {"frobnicate"}}) {
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.exit_code, 2) << args.size();
        EXPECT_NE(r.err, "");
    }
}

// A word that is no subcommand is named as unknown, with the three there
// are; a known one missing its argument keeps the parser's own message.
TEST(ToolCommandLine, UnknownSubcommandIsNamedWithTheKnownOnes) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"inf", "wave_osc.vxm"}, "inf"},
        {{"inf"}, "inf"},
        {{"renderr", "p.json"}, "renderr"},
        {{"-q", "inf"}, "inf"},  // an option before it is passed over
    };
    for (const auto& [args, unknown] : cases) {
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: unknown subcommand \"" + unknown +
                             "\" (the subcommands: info, list, render)\n");
    }
    const ToolResult r = RunTool({"info"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err.find("unknown subcommand"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("deliverable"), std::string::npos) << r.err;
}

// One line: the tool's name and the project's version as CMake has it (a
// version of three numbers), the same on every run.
TEST(ToolCommandLine, VersionIsTheProjectVersion) {
    const std::string version = VX_PROJECT_VERSION;
    int major = -1, minor = -1, patch = -1;
    char end = 0;
    ASSERT_EQ(std::sscanf(version.c_str(), "%d.%d.%d%c", &major, &minor, &patch, &end), 3)
        << version;
    const ToolResult r = RunTool({"--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "vxhost " + version + "\n");
    EXPECT_EQ(r.err, "");
}

TEST(ToolCommandLine, RenderHelpDescribesThePatchFormat) {
    const ToolResult r = RunTool({"render", "--help"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* word : {"\"instances\"", "\"wires\"", "\"inputs\"", "\"record\"",
                             "\"length\"", "\"saw\"", "\"noise\"", "\"wav\"", "--modules",
                             "VXHOST_MODULES", "renders/"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// The help's example patch runs as printed, with the deliverables the build
// makes (found without --modules, in the build's modules folder), and uses
// every part of the format it shows.
TEST(ToolCommandLine, RenderHelpExamplePatchRuns) {
    TempDir dir;
    const std::string patch = HelpSamplePatch();
    for (const char* field : {"\"wires\"", "\"inputs\"", "\"record\"", "\"panel\"",
                              "\"print_panel\""})
        EXPECT_NE(patch.find(field), std::string::npos) << field;
    WriteText(dir / "sample.json", patch);
    const ToolResult r = RunTool({"render", dir / "sample.json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("wrote " + (dir / "renders/")), std::string::npos) << r.out;
}

TEST(ToolList, OneLinePerDeliverableAndBrokenFilesOnTheirLine) {
    TempDir dir;
    fs::copy_file(FixturePath(), dir / "b_fixture.vxm");
    fs::copy_file(Fixture2150Path(), dir / "c_fixture.vxp");
    WriteText(dir / "a_broken.vxm", "not a library");
    WriteText(dir / "notes.txt", "not a deliverable name");
    WriteText(dir / "libvxplatform.so", "a library the deliverables load, not one itself");
    fs::create_directory(dir / "d_folder.vxm");
    ASSERT_EQ(mkfifo((dir / "e_pipe.vxp").c_str(), 0644), 0);  // loading it would wait forever
    fs::create_symlink("gone.vxm", dir / "f_dangling.vxm");

    const ToolResult r = RunTool({"list", dir.Path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 6u) << r.out;
    // In name order; each line starts with the file's path.
    EXPECT_EQ(lines[0].rfind(dir / "a_broken.vxm" + "  error: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], dir / "b_fixture.vxm" + "  name \"Fixture\"  id \"test:fixture\"");
    EXPECT_EQ(lines[2].rfind(dir / "c_fixture.vxp" + "  name \"", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], dir / "d_folder.vxm" + "  error: a folder, not a regular file");
    EXPECT_EQ(lines[4], dir / "e_pipe.vxp" + "  error: a FIFO, not a regular file");
    EXPECT_EQ(lines[5], dir / "f_dangling.vxm" + "  error: a symbolic link to a missing file (gone.vxm)");
}

// Deliverables that exit, crash or hang while loaded are reported on their
// lines, in name order, and the listing goes on to the files after them.
// They are loaded side by side: four that hang cost the time one does, not
// four times 10 s (a bound that loading them one by one, 40 s, cannot keep).
TEST(ToolList, DeliverablesThatExitCrashOrHangAreReportedAndTheListGoesOn) {
    TempDir dir;
    std::vector<std::string> expected;
    for (const LoadingCase& c : kExitsAndCrashes) {
        fs::copy_file(LoadingFixture(c.way), dir / (std::string(c.way) + ".vxm"));
        expected.push_back(dir / (std::string(c.way) + ".vxm") + "  error: " + c.outcome);
    }
    for (const char* name : {"hang_1.vxm", "hang_2.vxm", "hang_3.vxm", "hang_4.vxm"}) {
        fs::copy_file(LoadingFixture("hang_in_properties"), dir / name);
        expected.push_back(dir / name + "  error: did not answer within 10 s");
    }
    fs::copy_file(FixturePath(), dir / "z_fixture.vxm");
    expected.push_back(dir / "z_fixture.vxm" + "  name \"Fixture\"  id \"test:fixture\"");
    std::sort(expected.begin(), expected.end());

    const auto start = std::chrono::steady_clock::now();
    const ToolResult r = RunTool({"list", dir.Path()});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Lines(r.out), expected);
    EXPECT_LT(took, std::chrono::seconds(2 * vxtool::kChildAnswerSeconds));
}

// Files of other kinds (the platform library beside the deliverables, notes)
// are not deliverables: a folder without any says so on one line.
TEST(ToolList, FolderWithoutDeliverablesSaysSo) {
    TempDir dir;
    WriteText(dir / "libvxplatform.so", "a library");
    WriteText(dir / "notes.txt", "text");
    const ToolResult r = RunTool({"list", dir.Path()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, dir.Path() + ": no deliverables (.vxm or .vxp files)\n");
    EXPECT_EQ(r.err, "");
}

TEST(ToolList, UnreadableFolderFails) {
    TempDir dir;
    const ToolResult r = RunTool({"list", dir / "missing"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("error: " + (dir / "missing") + ": ", 0), 0u) << r.err;
}

TEST(ToolList, BuiltModuleFolderListsTheFilter) {
    if (!Exists(SvfPath())) GTEST_SKIP() << "state_variable_filter not built";
    const ToolResult r = RunTool({"list", VX_MODULE_DIR});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(SvfPath() + "  name \""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tooltest
