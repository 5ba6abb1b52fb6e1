// Every file the tool reads says why it cannot be read in one form:
// "<path>: cannot read: <the system's reason>", or "<path>: <kind>, not a
// regular file" for what would block or is no file (a FIFO nobody writes
// into must not hang the tool), at the place in the patch that names it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

TEST(ToolInputFile, EveryKindOfFileSaysWhyItCannotBeRead) {
    TempDir dir;
    WriteText(dir / "plain", "a regular file, so no folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    const std::string patch = dir / "p.json";
    const std::string f = R"("f": {"module": ")" + FixturePath() + "\"}";
    // A kind of file, how the tool is made to read a path of that kind and
    // what stands in the error line before the path. members: the patch's
    // members that name the path (null: the path is the command's argument).
    struct Kind {
        const char* name;
        const char* extension;
        const char* command;
        std::string (*members)(const std::string& f, const std::string& path);
        const char* place;  // the place in the patch
    };
    const Kind kinds[] = {
        {"patch", ".json", "render", nullptr, ""},
        {"deliverable", ".vxm", "info", nullptr, ""},
        {"WAV", ".wav", "render",
         [](const std::string& f, const std::string& path) {
             return R"("instances": {)" + f + R"(}, "inputs": {"f.In": {"wav": ")" + path + "\"}}";
         },
         "inputs[\"f.In\"]: "},
        {"MIDI file", ".mid", "render",
         [](const std::string& f, const std::string& path) {
             return R"("instances": {)" + f + R"(}, "inputs": {"f.MIDI In": {"midi": ")" + path +
                    "\"}}";
         },
         "inputs[\"f.MIDI In\"]: "},
        {"deliverable in a patch", ".vxm", "render",
         [](const std::string&, const std::string& path) {
             return R"("instances": {"f": {"module": ")" + path + "\"}}";
         },
         "instances.f.module: "},
    };
    // Where the file is looked for, and the end of the error line.
    const std::pair<std::string, std::string> troubles[] = {
        {"missing", ": cannot read: No such file or directory"},
        {"plain/inside", ": cannot read: Not a directory"},
        {"pipe", ": a FIFO, not a regular file"},
        {"/dev/null", ": a device, not a regular file"},
    };
    for (const Kind& kind : kinds) {
        for (const auto& [name, end] : troubles) {
            const std::string path = name[0] == '/'    ? name
                                     : name == "pipe" ? dir / name
                                                      : dir / (name + kind.extension);
            SCOPED_TRACE(std::string(kind.name) + " " + path);
            std::vector<std::string> args = {kind.command, path};
            std::string expected = "error: ";
            if (kind.members != nullptr) {
                WriteText(patch, R"({"length": {"samples": 64}, )" + kind.members(f, path) +
                                     R"(, "record": ["f.Out"]})");
                args = {"render", patch};
                expected += patch + ": " + kind.place;
            }
            const ToolResult r = RunTool(args);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, expected + path + end + "\n");
        }
    }
}

}  // namespace
}  // namespace tooltest
