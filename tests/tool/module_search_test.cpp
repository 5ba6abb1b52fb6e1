// Where `vxhost info`, `list` and `render` find deliverables: one search for
// all three (--modules, the base folder, the build's modules folder,
// VXHOST_MODULES), and a --modules folder that cannot be read is an error
// for every subcommand, before anything is loaded or written.
#include <filesystem>

#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

std::string BuildModules() { return fs::path(VX_MODULE_DIR).lexically_normal().string(); }

// A relative deliverable name is found by `info` wherever `render` finds it.
TEST(ToolModuleSearch, InfoFindsARelativeNameWhereRenderDoes) {
    TempDir dir;
    fs::create_directory(dir / "here");
    fs::copy_file(FixturePath(), dir / "here/fixture_module.vxm");
    fs::create_directory(dir / "empty");
    struct Case {
        const char* why;
        std::vector<std::string> args;
        std::string cwd;
        std::string search_path;  // VXHOST_MODULES
        const char* name;         // the identity printed
    };
    const Case cases[] = {
        {"the build's own deliverable, from anywhere", {"info", "state_variable_filter.vxm"},
         dir / "empty", "", "\"Wendrick VUR\""},
        {"in the --modules folder", {"info", "fixture_module.vxm", "--modules", VX_FIXTURE_DIR},
         dir / "empty", "", "\"Fixture\""},
        {"--modules after the name", {"info", "--modules", VX_FIXTURE_DIR, "fixture_module.vxm"},
         dir / "empty", "", "\"Fixture\""},
        {"in the working folder", {"info", "fixture_module.vxm"}, dir / "here", "", "\"Fixture\""},
        {"on VXHOST_MODULES", {"info", "fixture_module.vxm"}, dir / "empty",
         dir / "none" + "::" + VX_FIXTURE_DIR, "\"Fixture\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.args[1] == "state_variable_filter.vxm" && !Exists(SvfPath())) continue;
        RunOptions options;
        options.cwd = c.cwd;
        options.environment = {"VXHOST_MODULES=" + c.search_path};
        const ToolResult r = RunTool(c.args, options);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out.rfind(std::string("name:               ") + c.name + "\n", 0), 0u)
            << r.out;
    }
}

TEST(ToolModuleSearch, InfoNamesEveryFolderLookedInWhenNoneHoldsIt) {
    TempDir dir;
    fs::create_directory(dir / "given");
    RunOptions options;
    options.cwd = dir.Path();
    options.environment = {"VXHOST_MODULES=" + (dir / "one") + ":" + (dir / "two") + ":" +
                           (dir / "three")};
    const ToolResult r = RunTool({"info", "nope.vxm", "--modules", dir / "given"}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: \"nope.vxm\" not found in \"" + (dir / "given") + "\", \".\", \"" +
                         BuildModules() + "\", \"" + (dir / "one") + "\", \"" + (dir / "two") +
                         "\" or \"" + (dir / "three") +
                         "\" (give its folder with --modules or in VXHOST_MODULES)\n");
}

// What the search finds must be a regular file, as a path given whole must.
TEST(ToolModuleSearch, FoundNameThatIsNoRegularFileIsOneErrorLine) {
    TempDir dir;
    fs::create_directory(dir / "folder.vxm");
    const ToolResult info = RunTool({"info", "folder.vxm"}, dir.Path());
    EXPECT_EQ(info.exit_code, 1);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err, "error: ./folder.vxm: a folder, not a regular file\n");
    WriteText(dir / "p.json", R"({"length": {"samples": 64}, "instances": {"f": {"module":
        "folder.vxm"}}, "record": ["f.Out"]})");
    const ToolResult render = RunTool({"render", dir / "p.json"});
    EXPECT_EQ(render.exit_code, 1);
    EXPECT_EQ(render.err, "error: " + (dir / "p.json") + ": instances.f.module: " +
                              (dir / "folder.vxm") + ": a folder, not a regular file\n");
}

// `list` without a folder lists every folder of the search, in the order
// searched; one that cannot be read says so on its own line.
TEST(ToolModuleSearch, ListWithoutAFolderListsEveryFolderOfTheSearch) {
    TempDir dir;
    fs::create_directory(dir / "given");
    fs::copy_file(FixturePath(), dir / "given/given_fixture.vxm");
    fs::create_directory(dir / "cwd");
    RunOptions options;
    options.cwd = dir / "cwd";
    options.environment = {"VXHOST_MODULES=" + (dir / "missing") + ":" + VX_FIXTURE_DIR};
    const ToolResult r = RunTool({"list", "--modules", dir / "given"}, options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string lines[] = {
        dir / "given/given_fixture.vxm" + "  name \"Fixture\"  id \"test:fixture\"\n",
        ".: no deliverables (.vxm or .vxp files)\n",
        BuildModules() + "/",
        dir / "missing" + ": cannot read the folder: No such file or directory\n",
        FixturePath() + "  name \"Fixture\"",
    };
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "not after " << at << ": " << line << "\n" << r.out;
        at = found + line.size();
    }
}

// The same one-line error for every subcommand, whether the folder is
// missing or is a file; nothing is loaded, printed or written.
TEST(ToolModuleSearch, ModulesFolderThatCannotBeReadIsAnError) {
    TempDir dir;
    WriteText(dir / "p.json", R"({"length": {"samples": 64}, "instances": {"f": {"module": ")" +
                                  FixturePath() + R"("}}, "record": ["f.Out"]})");
    WriteText(dir / "file", "not a folder");
    const std::pair<std::string, const char*> folders[] = {
        {dir / "missing", "No such file or directory"},
        {dir / "file", "Not a directory"},
    };
    const std::vector<std::string> commands[] = {
        {"info", FixturePath()},
        {"info", "fixture_module.vxm"},
        {"list", VX_FIXTURE_DIR},
        {"list"},
        {"render", dir / "p.json"},
    };
    for (const auto& [folder, reason] : folders) {
        for (std::vector<std::string> args : commands) {
            SCOPED_TRACE(args[0] + " " + folder);
            args.push_back("--modules");
            args.push_back(folder);
            const ToolResult r = RunTool(args);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err,
                      "error: " + folder + ": cannot read the --modules folder: " + reason + "\n");
        }
    }
    EXPECT_FALSE(Exists(dir / "renders"));
}

}  // namespace
}  // namespace tooltest
