// Panel wires between instances: both ends are told of the wire coming and
// going, the input takes the output's value, and values travel both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_test_util.h"

using namespace vxhost;
using namespace paneltest;

namespace {

struct TwoPanels {
    Host host;
    Instance& a = Open("a");
    Instance& b = Open("b");

    Instance& Open(const std::string& name) {
        Instance& i = host.AddInstance(PanelFixturePath(), name);
        host.OpenPanel(name, true);
        return i;
    }
};

TEST(PanelWires, BothEndsAreToldAndTheInputTakesTheOutputsValue) {
    TwoPanels t;
    t.host.SetPanelValue("a", MIRROR, 2.5);
    t.host.ConnectPanel("a.Mirror", "b.Level");
    EXPECT_EQ(PanelReports(t.host, t.a, "conn"), std::vector<std::string>{"conn 1"});
    EXPECT_EQ(PanelReports(t.host, t.b, "conn"), std::vector<std::string>{"conn 0"});
    EXPECT_EQ(t.host.GetPanelValue("b", LEVEL), 2.5f);
    // b was told and reacted: its Mirror is twice its Level.
    EXPECT_EQ(t.host.GetPanelValue("b", MIRROR), 5.0f);
    EXPECT_TRUE(t.a.Pin(MIRROR).IsPanelConnected());

    t.host.DisconnectPanel("a.Mirror", "b.Level");
    EXPECT_EQ(PanelReports(t.host, t.a, "disc"), std::vector<std::string>{"disc 1"});
    EXPECT_EQ(PanelReports(t.host, t.b, "disc"), std::vector<std::string>{"disc 0"});
    t.host.SetPanelValue("a", LEVEL, 7.0);
    EXPECT_EQ(t.host.GetPanelValue("a", MIRROR), 14.0f);
    EXPECT_EQ(t.host.GetPanelValue("b", LEVEL), 2.5f);
}

TEST(PanelWires, AWriteOnEitherEndReachesTheOtherAndTellsItsModule) {
    TwoPanels t;
    t.host.ConnectPanel("a.Mirror", "b.Level");
    // Forward: a's Level 2 -> a's Mirror 4 -> b's Level 4 -> b's Mirror 8.
    t.host.SetPanelValue("a", LEVEL, 2.0);
    EXPECT_EQ(t.host.GetPanelValue("b", LEVEL), 4.0f);
    EXPECT_EQ(t.host.GetPanelValue("b", MIRROR), 8.0f);
    // Backward: b's Level 5 from outside -> a's Mirror 5, and a is told.
    const size_t told = Changes(t.host, t.a).size();
    t.host.SetPanelValue("b", LEVEL, 5.0);
    EXPECT_EQ(t.host.GetPanelValue("a", MIRROR), 5.0f);
    const auto changes = Changes(t.host, t.a);
    ASSERT_EQ(changes.size(), told + 1);
    EXPECT_EQ(changes.back(), MIRROR);
    EXPECT_EQ(t.host.GetPanelValue("b", MIRROR), 10.0f);
}

TEST(PanelWires, WiresThePanelCannotCarryAreRefused) {
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"a.Level", "b.Level", "is not an output"},
        {"a.Mirror", "b.Mirror", "is not an input"},
        {"a.Mirror", "a.Level", "both ends on one instance"},
        {"a.Mirror", "b.Steps", "types differ (float to int)"},
        {"a.Mirror", "b.Nothing", "has no pin 'Nothing'"},
        {"a.Mirror", "b.Level", "already wired from a.Mirror"},  // after the first
    };
    TwoPanels t;
    t.host.ConnectPanel("a.Mirror", "b.Level");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        try {
            t.host.ConnectPanel(c.from, c.to);
            ADD_FAILURE() << "no error";
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(t.host.DisconnectPanel("a.Mirror", "b.Steps"), HostError);
}

}  // namespace
