// Mistakes on vxhost's command line read as every other error of the tool:
// one line "error: ...", naming the argument at fault and listing what is
// accepted there, exit status 2, nothing on standard output.
#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

const std::string kSubcommands = " (the subcommands: info, list, render)";
const std::string kTopLevel =
    " (the options: -h/--help, --version; the subcommands: info, list, render)";
const std::string kInfo = " (usage: vxhost info [--modules <folder>] <deliverable>)";
const std::string kList = " (usage: vxhost list [--modules <folder>] [<folder>])";
const std::string kRender =
    " (usage: vxhost render [--modules <folder>] [-o/--output <folder>] [--keep-denormals] "
    "<patch>)";

TEST(ToolCommandLine, MistakesNameTheArgumentAndWhatIsAccepted) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{}, "no subcommand given" + kSubcommands},
        {{"--foo"}, "unknown option \"--foo\"" + kTopLevel},
        {{"-v"}, "unknown option \"-v\"" + kTopLevel},
        // An option before the subcommand belongs to the top level.
        {{"--foo", "render", "p.json"}, "unknown option \"--foo\"" + kTopLevel},
        {{"inf", "wave_osc.vxm"}, "unknown subcommand \"inf\"" + kSubcommands},
        // A mistyped subcommand makes the options after it unknown: it is
        // the one named.
        {{"--foo", "inf", "--bar"}, "unknown subcommand \"inf\"" + kSubcommands},
        {{"render", "--foo"}, "render: unknown option \"--foo\"" + kRender},
        {{"render", "p.json", "--modules", "m", "--foo"}, "render: unknown option \"--foo\"" + kRender},
        {{"render", "a.json", "b.json"}, "render: unexpected argument \"b.json\"" + kRender},
        {{"render"}, "render: no patch given" + kRender},
        {{"render", "p.json", "-o"}, "render: option -o/--output needs a value" + kRender},
        {{"render", "p.json", "--output="}, "render: option -o/--output needs a value" + kRender},
        {{"info"}, "info: no deliverable given" + kInfo},
        {{"info", "--bar", "x.vxm"}, "info: unknown option \"--bar\"" + kInfo},
        {{"info", "x.vxm", "--modules"}, "info: option --modules needs a value" + kInfo},
        {{"list", "a", "b"}, "list: unexpected argument \"b\"" + kList},
        // "-" is a word (standard input, by custom), not an option.
        {{"list", "a", "-"}, "list: unexpected argument \"-\"" + kList},
        // One subcommand at a time: a second is an argument too many.
        {{"info", "x.vxm", "list"}, "info: unexpected argument \"list\"" + kInfo},
        {{"list", "-o", "a"}, "list: unknown option \"-o\"" + kList},
    };
    for (const Case& c : cases) {
        std::string line = "vxhost";
        for (const std::string& arg : c.args) line += " " + arg;
        SCOPED_TRACE(line);
        const ToolResult r = RunTool(c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: " + c.err + "\n");
    }
}

// Help and version are no mistakes: they print on standard output and exit
// with 0, also after a subcommand.
TEST(ToolCommandLine, HelpIsNoMistake) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"-h"},
                                                 {"info", "--help"},
                                                 {"render", "-h"}}) {
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.exit_code, 0) << args.back();
        EXPECT_EQ(r.err, "") << args.back();
        EXPECT_NE(r.out.find("Usage: vxhost"), std::string::npos) << r.out;
    }
    const ToolResult top = RunTool({"--help"});
    for (const char* subcommand : {"info", "list", "render"})
        EXPECT_NE(top.out.find(std::string("  ") + subcommand + " "), std::string::npos)
            << subcommand << " missing from\n" << top.out;
}

// The --modules help of each subcommand names the folders of the search in
// their order, the second being the one that subcommand looks in.
TEST(ToolCommandLine, ModulesHelpNamesTheFoldersOfTheSearch) {
    const std::pair<const char*, const char*> second[] = {
        {"info", "the working folder"},
        {"list", "the working folder"},
        {"render", "the patch's folder"},
    };
    for (const auto& [subcommand, folder] : second) {
        const ToolResult r = RunTool({subcommand, "--help"});
        ASSERT_EQ(r.exit_code, 0) << subcommand;
        std::string help;
        for (const std::string& line : Lines(r.out))
            if (help.empty() && line.find("--modules <folder>") != std::string::npos) help = line;
        const std::string order[] = {"looked up first", folder, "the modules folder of the build",
                                     "VXHOST_MODULES"};
        size_t at = 0;
        for (const std::string& words : order) {
            const size_t found = help.find(words, at);
            ASSERT_NE(found, std::string::npos) << subcommand << ": " << words << " in " << help;
            at = found + words.size();
        }
    }
}

}  // namespace
}  // namespace tooltest
