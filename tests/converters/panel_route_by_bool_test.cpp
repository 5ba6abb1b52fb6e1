// panel_route_by_bool through our host, in each of the host's echo modes: Value goes to
// On or Off by Bool, one write per change.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "converter_rig.h"
#include "echo_modes.h"

namespace {

using convtest::ConverterRig;
using vxhost::EchoMode;

class PanelRouteByBool : public ::testing::TestWithParam<EchoMode> {};

// panel_route_by_bool: Value goes to On or Off by Bool; the other output
// keeps its value, and each change writes exactly one output once.
TEST_P(PanelRouteByBool, RouteByBool) {
    ConverterRig rig("panel_route_by_bool.vxm", GetParam());
    rig.Open();
    enum { BOOL_IN, VALUE, OFF, ON };
    auto writes = [&] { return std::vector<size_t>{rig.Writes(OFF), rig.Writes(ON)}; };
    rig.Set(BOOL_IN, 1);
    std::vector<size_t> before = writes();
    rig.Set(VALUE, 1.5);
    EXPECT_EQ(writes(), (std::vector<size_t>{before[0], before[1] + 1}));
    EXPECT_EQ(rig.Get(ON), 1.5f);
    EXPECT_EQ(rig.Get(OFF), 0.0f);
    before = writes();
    rig.Set(BOOL_IN, 0);
    EXPECT_EQ(writes(), (std::vector<size_t>{before[0] + 1, before[1]}));
    EXPECT_EQ(rig.Get(OFF), 1.5f);
    EXPECT_EQ(rig.Get(ON), 1.5f);
    rig.Set(VALUE, -3.0);
    EXPECT_EQ(rig.Get(OFF), -3.0f);
    EXPECT_EQ(rig.Get(ON), 1.5f);
    // Its audio side asks to sleep at open and on every call.
    rig.host.Run(128);
    EXPECT_FALSE(rig.host.GetTranscript().Requests(rig.conv.Id(), HM_SLEEP).empty());
}

INSTANTIATE_TEST_SUITE_P(EchoModes, PanelRouteByBool, ::testing::ValuesIn(vxtest::kEchoModes),
                         [](const auto& info) { return vxtest::EchoModeName(info.param); });

}  // namespace
