// The pins of every panel value deliverable as the host sees them, in panel
// order: those the audio side declares (with whether they carry a variable
// and a default text), then those a new instance's panel side adds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vx_host/host.h"
#include "vx_host/module_description.h"

namespace {

// "name|direction|type|flags|default|variable": direction in, out or set;
// type by its short name; flags in hex; the default text, or "-" without
// one; "v" when the pin has a variable in the module.
std::string Describe(const vxhost::PinInfo& pin) {
    const char* direction = pin.direction == DR_OUT ? "out" : pin.direction == DR_SETTING ? "set" : "in";
    const char* type = "?";
    switch (pin.datatype) {
    case DT_CHOICE: type = "choice"; break;
    case DT_STRING: type = "text"; break;
    case DT_BOOLEAN: type = "bool"; break;
    case DT_FLOAT32: type = "float"; break;
    case DT_INT32: type = "int"; break;
    }
    char flags[16];
    std::snprintf(flags, sizeof flags, "%x", static_cast<unsigned>(pin.flags));
    return pin.name + "|" + direction + "|" + type + "|" + flags + "|" +
           (pin.has_default ? pin.default_text : std::string("-")) + "|" +
           (pin.variable != nullptr ? "v" : "");
}

struct PinTable {
    const char* deliverable;
    std::vector<std::string> declared;
    // Added by a new instance's panel side: "name|direction|type".
    std::vector<std::string> added;
};

const PinTable kTables[] = {
    {"panel_pitch_volts", {},
     {"Hz|in|float", "Hz|out|float", "Volts|in|float", "Volts|out|float", "Freq Scale|in|choice"}},
    {"panel_time_volts", {},
     {"Time (ms)|in|float", "Time (ms)|out|float", "Volts|in|float", "Volts|out|float"}},
    {"panel_curve_scale",
     {"In Linear|in|float|8400||v", "Out Exp|out|float|8400||v", "Base|set|float|8400|10|v",
      "Multiply|set|float|28400|1|v", "Add|set|float|28400|0|v", "Min|set|float|28400|0|v",
      "Max|set|float|28400|10|v", "In Exp|in|float|28400||v", "Out Linear|out|float|28400||v"},
     {}},
    {"panel_selector",
     {"Value Out|out|float|400|-|v", "Choice|in|choice|c00|-|v", "Right to Left|in|bool|400|-|v",
      "Value In|in|float|44c|-|"},
     {}},
    {"panel_logic_or", {"Output|out|bool|400|-|v", "Input|in|bool|44c|-|v"}, {}},
    {"panel_difference", {},
     {"Input 1|in|float", "Input 2|in|float", "Output|in|float", "Output|out|float"}},
    {"panel_minimum", {"Min|in|float|400|-|", "Min|out|float|400|-|", "Value|in|float|44c|-|"}, {}},
    {"panel_maximum", {"Max|in|float|400|-|", "Max|out|float|400|-|", "Value|in|float|44c|-|"}, {}},
    {"panel_activity_flash",
     {"Bool|out|bool|400|-|", "Float|out|float|400|-|", "Int|out|int|400|-|",
      "Text|out|text|400|-|", "Animation Position|in|float|400|-|", "Mouse Down|out|bool|400|-|"},
     {}},
    {"panel_sample_hold", {"Trigger|in|bool|400|-|", "In|in|float|400|-|", "Out|out|float|400|-|"},
     {}},
    {"panel_frame_steps",
     {"Animation Position|in|float|400|-|", "AnimOut|out|float|400|-|", "Steps|in|float|400|-|",
      "Enabled|in|float|10400|-|"},
     {}},
    {"panel_constant",
     {"Out|in|float|28400|0.f|v", "Out|out|float|28400|0.f|v", "Value|set|float|28400|0.f|v"},
     {}},
};

class PanelPins : public ::testing::TestWithParam<PinTable> {};

TEST_P(PanelPins, DeclaredAndAddedInPanelOrder) {
    const PinTable& table = GetParam();
    const vxhost::ModuleDescription d =
        vxhost::DescribeModule(std::string(VX_MODULE_DIR) + "/" + table.deliverable + ".vxm");

    std::vector<std::string> declared;
    for (const vxhost::PinInfo& pin : d.pins) {
        EXPECT_EQ(pin.panel_index, static_cast<int32_t>(declared.size())) << pin.name;
        declared.push_back(Describe(pin));
    }
    EXPECT_EQ(declared, table.declared);

    ASSERT_TRUE(d.has_panel);
    std::vector<std::string> added;
    for (const vxhost::PinInfo& pin : d.panel_pins) {
        EXPECT_EQ(pin.panel_index, static_cast<int32_t>(declared.size() + added.size()))
            << pin.name;
        const std::string full = Describe(pin);
        // Name, direction and type: an added pin has nothing more.
        added.push_back(full.substr(0, full.find('|', full.find('|', full.find('|') + 1) + 1)));
    }
    EXPECT_EQ(added, table.added);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, PanelPins, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<PinTable>& info) {
                             return std::string(info.param.deliverable);
                         });

}  // namespace
