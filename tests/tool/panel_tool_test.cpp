// vxhost and panel sides: `info` lists the pins a panel side adds, and a
// patch sets panel values from outside ("panel") and prints final ones
// ("print_panel"), driving the panel fixture (tests/fixtures/panel_fixture.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_harness.h"

using namespace tooltest;

namespace {

std::string PanelFixturePath() { return std::string(VX_FIXTURE_DIR) + "/panel_fixture.vxm"; }

TEST(ToolPanel, InfoListsThePinsThePanelSideAdds) {
    const ToolResult r = RunTool({"info", PanelFixturePath()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "panel pins added:   1");
    EXPECT_EQ(lines.back(), "  12  \"Added\"  out  float");
    // A module without a panel side shows no such section.
    const ToolResult plain = RunTool({"info", FixturePath()});
    EXPECT_EQ(plain.out.find("panel pins"), std::string::npos);
}

TEST(ToolPanel, PatchSetsPanelValuesAfterTheStartAndPrintsFinalOnes) {
    TempDir dir;
    // The fixture's panel writes Mirror = 2 * Level when told of Level, and
    // counts Steps below 10 up to 10 (echo after the write by default).
    WriteText(dir / "p.json", R"({
      "length": {"samples": 128},
      "instances": {"p": {"module": ")" + PanelFixturePath() + R"(",
                          "panel": {"Level": 1.25, "Steps": 8, "Mode": "Three"}}},
      "print_panel": ["p.Mirror", "p.Steps", "p.Mode", "p.#0", "p.Label"]
    })");
    const ToolResult r = RunTool({"render", dir / "p.json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"p.Mirror = 2.5", "p.Steps = 10",
                                                      "p.Mode = Three", "p.Level = 1.25",
                                                      "p.Label = hello"}));
}

// "pins" and "panel" read true/false alike: a bool pin takes it, a pin of
// another type refuses it at its place.
TEST(ToolPanel, PinsAndPanelReadTrueFalseAlike) {
    for (const std::string field : {"pins", "panel"}) {
        SCOPED_TRACE(field);
        TempDir dir;
        const auto render = [&](const std::string& values) {
            WriteText(dir / "p.json", R"({"length": {"samples": 64}, "instances": {"p": {
                "module": ")" + PanelFixturePath() + R"(", ")" + field + R"(": {)" + values +
                                          R"(}}}, "print_panel": ["p.Enabled"]})");
            return RunTool({"render", dir / "p.json"});
        };
        // "Enabled" starts true; its panel answers every change it is told
        // of, so the value set is the one it holds already.
        const ToolResult bool_pin = render(R"("Enabled": true)");
        EXPECT_EQ(bool_pin.exit_code, 0) << bool_pin.err;
        EXPECT_EQ(bool_pin.out, "p.Enabled = true\n");

        const ToolResult float_pin = render(R"("Level": true)");
        EXPECT_EQ(float_pin.exit_code, 1);
        EXPECT_NE(float_pin.err.find("instances.p." + field + ".Level: "), std::string::npos)
            << float_pin.err;
        EXPECT_NE(float_pin.err.find("true/false is for bool pins, not for float pins"),
                  std::string::npos)
            << float_pin.err;
    }
}

TEST(ToolPanel, BadPanelEntriesAreReportedAtTheirPlace) {
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {R"("panel": {"Nope": 1}}}, "print_panel": ["p.Level"])",
         "instances.p.panel.Nope: "},
        {R"("panel": {"Mode": "Four"}}}, "print_panel": ["p.Level"])",
         "instances.p.panel.Mode: "},
        {R"("panel": 3}}, "print_panel": ["p.Level"])", "instances.p.panel: expected an object"},
        {R"("pins": {}}}, "print_panel": [])", "print_panel: empty list"},
        {R"("pins": {}}}, "print_panel": ["p.Nope"])", "print_panel[0]: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        TempDir dir;
        WriteText(dir / "p.json",
                  std::string(R"({"length": {"samples": 64}, "instances": {"p": {"module": ")") +
                      PanelFixturePath() + "\", " + c.body + "}");
        const ToolResult r = RunTool({"render", dir / "p.json"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
}

// The panel example renders and prints what its modules computed.
TEST(ToolPanel, PanelExampleRenders) {
    const ToolResult r = RunTool({"render", std::string(VX_EXAMPLES_DIR) + "/panel_values.json",
                                  "--modules", VX_MODULE_DIR});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                                "pitch.Volts = 4",  // 3.9999998 V, printed to six digits
                                "time.Volts = 5.66667", "curve.Out Exp = 1.86667",
                                "hold.Out = 2.5", "steps.AnimOut = 0.5"}));
}

}  // namespace
