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

// A name without its extension finds the deliverable with .vxm or .vxp, in
// info and in a patch alike; a folder of that very name is passed over.
TEST(ToolModuleSearch, NameWithoutExtensionFindsTheDeliverable) {
    if (!Exists(SvfPath())) GTEST_SKIP() << "state_variable_filter not built";
    TempDir dir;
    fs::create_directory(dir / "state_variable_filter");  // a folder, not the deliverable
    fs::create_directory(dir / "sub");
    fs::copy_file(FixturePath(), dir / "sub/fixture_module.vxp");
    struct Case {
        const char* given;
        const char* with_extension;
    };
    const Case cases[] = {
        {"state_variable_filter", "state_variable_filter.vxm"},
        {"tempo_clock", "tempo_clock.vxp"},
        {"sub/fixture_module", "sub/fixture_module.vxp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const ToolResult bare = RunTool({"info", c.given}, dir.Path());
        const ToolResult whole = RunTool({"info", c.with_extension}, dir.Path());
        ASSERT_EQ(bare.exit_code, 0) << bare.err;
        ASSERT_EQ(whole.exit_code, 0) << whole.err;
        EXPECT_EQ(bare.out, whole.out);
    }
    // A path given whole finds the deliverable the same way.
    const ToolResult absolute = RunTool({"info", dir / "sub/fixture_module"});
    ASSERT_EQ(absolute.exit_code, 0) << absolute.err;
    EXPECT_EQ(absolute.out.rfind("name:               \"Fixture\"\n", 0), 0u) << absolute.out;

    WriteText(dir / "p.json", R"({"length": {"samples": 64}, "instances": {"f": {"module":
        "state_variable_filter", "pins": {"Signal": 1.0}}}, "record": ["f.Lowpass"]})");
    const ToolResult render = RunTool({"render", dir / "p.json", "-o", dir / "out"});
    EXPECT_EQ(render.exit_code, 0) << render.err;
    EXPECT_TRUE(Exists(dir / "out/f.Lowpass.wav"));
}

// A path given whole is the file or an error naming it, extension or not.
TEST(ToolModuleSearch, AbsolutePathThatIsNoDeliverableIsOneErrorLine) {
    TempDir dir;
    fs::create_directory(dir / "folder.vxm");
    fs::create_directory(dir / "bare");
    const std::pair<std::string, std::string> cases[] = {
        {dir / "missing.vxm", ": cannot read: No such file or directory"},
        {dir / "missing", ": cannot read: No such file or directory"},
        {dir / "folder.vxm", ": a folder, not a regular file"},
        {dir / "bare", ": a folder, not a regular file"},
    };
    for (const auto& [path, why] : cases) {
        const ToolResult r = RunTool({"info", path});
        EXPECT_EQ(r.exit_code, 1) << path;
        EXPECT_EQ(r.out, "") << path;
        EXPECT_EQ(r.err, "error: " + path + why + "\n");
    }
}

// A folder holding the name with both extensions cannot say which was meant.
TEST(ToolModuleSearch, NameWithBothExtensionsBesideItIsAnError) {
    TempDir dir;
    fs::copy_file(FixturePath(), dir / "twin.vxm");
    fs::copy_file(FixturePath(), dir / "twin.vxp");
    const ToolResult r = RunTool({"info", "twin"}, dir.Path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: \"./twin\": both \"./twin.vxm\" and \"./twin.vxp\" are there (give "
                     "the extension)\n");
    const ToolResult whole = RunTool({"info", "twin.vxp"}, dir.Path());
    EXPECT_EQ(whole.exit_code, 0) << whole.err;
}

// A name found nowhere is answered with the nearest deliverable names in the
// folders looked in, as a wrong pin name is; the folders are named all the
// same. Without a near name, the error says how to give the folder.
TEST(ToolModuleSearch, NameNotFoundSuggestsTheNearestDeliverable) {
    if (!Exists(SvfPath())) GTEST_SKIP() << "state_variable_filter not built";
    TempDir dir;
    fs::create_directory(dir / "sub");
    fs::copy_file(FixturePath(), dir / "sub/fixture_module.vxm");
    for (const char* name : {"c_mod.vxm", "a_mod.vxm", "d_mod.vxp", "b_mod.vxm"})
        fs::copy_file(FixturePath(), dir / name);
    const std::string looked = "not found in \".\" or \"" + BuildModules() + "\"";
    const std::pair<const char*, std::string> cases[] = {
        {"wave_oscc.vxm", "did you mean 'wave_osc.vxm'?"},
        {"wave_oscc", "did you mean 'wave_osc.vxm'?"},
        {"wave_osc.vxp", "did you mean 'wave_osc.vxm'?"},
        {"tempo_clok", "did you mean 'tempo_clock.vxp'?"},
        {"Wave_Osc", "did you mean 'wave_osc.vxm'? (the names differ only in case)"},
        {"sub/fixture_modul.vxm", "did you mean 'sub/fixture_module.vxm'?"},
        {"panel_minimun.vxm", "did you mean 'panel_minimum.vxm'?"},
        {"panel_maxi.vxm", "did you mean 'panel_maximum.vxm'?"},
        // Names as near as each other: the first three in name order.
        {"x_mod.vxm", "did you mean 'a_mod.vxm', 'b_mod.vxm' or 'c_mod.vxm'?"},
    };
    for (const auto& [given, hint] : cases) {
        SCOPED_TRACE(given);
        const ToolResult r = RunTool({"info", given}, dir.Path());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: \"" + std::string(given) + "\" " + looked + "; " + hint + "\n");
    }
    const ToolResult far = RunTool({"info", "nothing_like_it.vxm"}, dir.Path());
    EXPECT_EQ(far.err, "error: \"nothing_like_it.vxm\" " + looked +
                           " (give its folder with --modules or in VXHOST_MODULES)\n");

    // In a patch, the same hint follows the place.
    WriteText(dir / "p.json", R"({"length": {"samples": 64}, "instances": {"f": {"module":
        "state_variable_filtre.vxm"}}, "record": ["f.Lowpass"]})");
    const ToolResult render = RunTool({"render", dir / "p.json"});
    EXPECT_EQ(render.exit_code, 1);
    EXPECT_EQ(render.err, "error: " + (dir / "p.json") +
                              ": instances.f.module: \"state_variable_filtre.vxm\" not found in \"" +
                              dir.Path() + "\" or \"" + BuildModules() +
                              "\"; did you mean 'state_variable_filter.vxm'?\n");
}

}  // namespace
}  // namespace tooltest
