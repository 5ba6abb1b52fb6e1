// Texts a deliverable supplies (name, id, about text, pin names, list and
// default texts, panel values, message boxes) reach the terminal escaped in
// every command, on standard output and standard error alike, so that none
// can move the cursor, clear the screen, set the window title or start a
// line of its own. The fixture, tests/fixtures/hostile_text_fixture.cpp,
// holds escape sequences, line feeds, carriage returns and the 8-bit byte
// 0x9B; each expected text below is its escaped form, written by hand.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

const std::string kHostile = std::string(VX_FIXTURE_DIR) + "/hostile/hostile_text_fixture.vxm";

// The message box getModuleProperties shows, as the host prints it.
const std::string kBoxLine = "[cap\\a] box\\033[2J\\nerror: forged";

// No control character but the line feeds that end lines, and no byte
// beyond ASCII (the fixture's texts have no other character).
void ExpectOnlyPrintable(const std::string& text, const std::string& what) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f))
            << what << ": byte " << int(c) << " at " << i << " in\n" << text;
    }
}

std::vector<std::string> WithoutBoxLines(const std::string& err) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(err))
        if (line != kBoxLine) lines.push_back(line);
    return lines;
}

TEST(ToolHostileText, InfoShowsEveryTextEscaped) {
    const ToolResult r = RunTool({"info", kHostile});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ExpectOnlyPrintable(r.out, "stdout");
    ExpectOnlyPrintable(r.err, "stderr");
    EXPECT_EQ(r.err, kBoxLine + "\n");
    const std::string expected_lines[] = {
        "name:               \"Hostile\\033[2J\\033]0;title\\a\"",
        "id:                 \"test:hostile\\nerror: forged\"",
        // The about text's own line feeds stay line breaks, its lines
        // indented (an empty one is not). It starts and ends with one.
        "about:              \"\n"
        "                     \\033[31mred\\033[0m line\n"
        "\n"
        "                     last\n"
        "\"\n",
        "  0     0      0      \"In\\r\\nerror: forged\"  in         audio   \"0\"",
        "  1     1      1      \"Out\\233\"              out        audio   -",
        "  2     2      2      \"Mode\\033[8m\"          setting    choice  \"0\"           "
        "\"A\\033[2J,B\"",
        "  3     3      3      \"Text\"                 setting    text    \"\\033]0;x\\a\"",
        "  4     4      4      \"File\\033[5m\"",
        "  5  \"Added\\033[2J\"  out  float",
    };
    for (const std::string& line : expected_lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
    for (const std::string& line : Lines(r.out))
        EXPECT_NE(line.rfind("error:", 0), 0u) << "a forged line: " << line;
}

TEST(ToolHostileText, ListShowsNameAndIdEscaped) {
    TempDir dir;
    fs::copy_file(kHostile, dir / "hostile.vxm");
    const ToolResult r = RunTool({"list", dir.Path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ExpectOnlyPrintable(r.out, "stdout");
    ExpectOnlyPrintable(r.err, "stderr");
    EXPECT_EQ(r.out, dir / "hostile.vxm" +
                         "  name \"Hostile\\033[2J\\033]0;title\\a\"  id \"test:hostile\\nerror: "
                         "forged\"\n");
    EXPECT_EQ(WithoutBoxLines(r.err), std::vector<std::string>{});
    EXPECT_NE(r.err, "") << "the message box is shown";
}

// list's lines start with a path, which may come from a folder's name or
// VXHOST_MODULES: escaped as well.
TEST(ToolHostileText, ListShowsFolderNamesEscaped) {
    TempDir dir;
    fs::create_directory(dir / "a\x1b[2Jb");
    const ToolResult empty = RunTool({"list", dir / "a\x1b[2Jb"});
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    EXPECT_EQ(empty.out, dir / "a\\033[2Jb: no deliverables (.vxm or .vxp files)\n");

    RunOptions options;
    options.cwd = dir / "a\x1b[2Jb";
    // (VXHOST_MODULES is split at colons: the name holds none.)
    options.environment = {"VXHOST_MODULES=" + (dir / "gone\x1b[2J\nerror")};
    const ToolResult search = RunTool({"list", "--modules", dir / "a\x1b[2Jb"}, options);
    EXPECT_EQ(search.exit_code, 0) << search.err;
    ExpectOnlyPrintable(search.out, "stdout");
    EXPECT_NE(search.out.find("\n" + (dir / "gone\\033[2J\\nerror") +
                              ": cannot read the folder: No such file or directory\n"),
              std::string::npos)
        << search.out;
}

// A render's warnings (a file pin's file that cannot be read, an output
// silent for the whole render) and its panel values name the module's pins
// and texts; so does the error when a value is refused.
TEST(ToolHostileText, RenderWarningsValuesAndErrorsShowTextsEscaped) {
    TempDir dir;
    const std::string instance = R"({"length": {"samples": 64}, "instances": {"h": {"module": ")" +
                                 kHostile + R"(", "pins": )";
    WriteText(dir / "ok.json", instance + R"({"#4": "missing.txt"}}},
        "record": ["h.#1"], "print_panel": ["h.#3"]})");
    WriteText(dir / "bad.json", instance + R"({"#2": 7}}}, "record": ["h.#1"]})");

    const ToolResult ok = RunTool({"render", dir / "ok.json", "-o", dir / "out"});
    ASSERT_EQ(ok.exit_code, 0) << ok.err;
    ExpectOnlyPrintable(ok.out, "stdout");
    ExpectOnlyPrintable(ok.err, "stderr");
    EXPECT_EQ(ok.out, "h.Text = \\033]0;x\\a\nwrote " + (dir / "out/h.Out_.wav") + "\n");
    EXPECT_EQ(WithoutBoxLines(WithoutProgress(ok.err)),
              (std::vector<std::string>{
                  "warning: " + (dir / "ok.json") + ": instances.h.pins[\"#4\"]: " +
                      (dir / "missing.txt") +
                      ": cannot read: No such file or directory; h.File\\033[5m cannot use it",
                  "warning: h.Out\\233 is 0 for the whole render; h: "
                  "'In\\r\\nerror: forged' is unwired and 0 V"}));

    const ToolResult bad = RunTool({"render", dir / "bad.json", "-o", dir / "out"});
    EXPECT_EQ(bad.exit_code, 1);
    ExpectOnlyPrintable(bad.err, "stderr");
    EXPECT_EQ(WithoutBoxLines(bad.err),
              std::vector<std::string>{"error: " + (dir / "bad.json") +
                                       ": instances.h.pins[\"#2\"]: value h.#2: pin "
                                       "'Mode\\033[8m': 7 is not an item value of 'A\\033[2J,B'"});
}

}  // namespace
}  // namespace tooltest
