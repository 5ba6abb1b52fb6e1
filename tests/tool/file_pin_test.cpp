// A file-path pin's value in a patch (midi_rule_rewriter's rule file): a
// relative path is taken from the patch's folder, as WAV and MIDI inputs
// are, not from the working directory; and since the module ignores a file
// it cannot read without a word (keeping its rules), the tool warns, naming
// the file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

// One note on (channel 1, key 60, velocity 100) in a format-0 file.
const std::string kNoteOnMidi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) +
                                std::string("MTrk\0\0\0\x0c\0\x90\x3c\x64\x60\x80\x3c\0\0\xff\x2f\0", 20);
// The rule: note ons of channel 1 leave on channel 2.
const std::string kRule = "1,NoteOn,*,*,*,*,N,2,*,*,*,*,*\n";
const std::string kOnChannel1 = "\x90\x3c\x64";
const std::string kOnChannel2 = "\x91\x3c\x64";

std::string RewriterPatch(const std::string& file) {
    return R"({"sample_rate": 48000, "block_size": 64, "length": {"samples": 4800},
      "instances": {"r": {"module": "midi_rule_rewriter.vxm",
                          "pins": {"Rule Source": "File", "File": ")" + file + R"("}}},
      "inputs": {"r.MIDI In": {"midi": "in.mid"}}, "record": ["r.MIDI Out"]})";
}

TEST(ToolFilePin, RuleFileIsTakenFromThePatchFolderAndAFileTheModuleIgnoresIsNamed) {
    TempDir dir;
    TempDir elsewhere;  // the working directory, holding a rule file of the same name
    WriteText(dir / "in.mid", kNoteOnMidi);
    WriteText(dir / "rules.txt", kRule);
    WriteText(elsewhere / "rules.txt", "");
    // The module reads at most 256 KB: the rule and blank lines up to it.
    std::string largest = kRule;
    largest.resize(256 * 1024, '\n');
    WriteText(dir / "largest.txt", largest);
    WriteText(dir / "oversized.txt", largest + "\n");
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir / "folder.txt").c_str(), 0755), 0);

    const struct {
        const char* file;
        const std::string& note;  // as it leaves the module
        std::string warning;      // after "warning: <patch>: instances.r.pins.File: "
    } cases[] = {
        {"rules.txt", kOnChannel2, ""},
        {"largest.txt", kOnChannel2, ""},
        {"missing.txt", kOnChannel1, dir / "missing.txt: cannot read: No such file or directory"},
        {"oversized.txt", kOnChannel1, dir / "oversized.txt: larger than 262144 bytes"},
        {"pipe.txt", kOnChannel1, dir / "pipe.txt: a FIFO, not a regular file"},
        {"folder.txt", kOnChannel1, dir / "folder.txt: a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteText(dir / "p.json", RewriterPatch(c.file));
        const ToolResult r =
            RunTool({"render", dir / "p.json", "-o", dir / "out"}, elsewhere.Path());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string out = ReadText(dir / "out/r.MIDI_Out.mid");
        EXPECT_NE(out.find(c.note), std::string::npos);
        const std::string warning =
            c.warning.empty() ? ""
                              : "warning: " + (dir / "p.json") + ": " + "instances.r.pins.File: " +
                                    c.warning + "; r.File cannot use it\n";
        EXPECT_EQ(r.err, warning);
    }
}

}  // namespace
}  // namespace tooltest
