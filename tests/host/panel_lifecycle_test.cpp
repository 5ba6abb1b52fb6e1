// A panel side's life in the host: makeModule type 2, GO_INITIALISE for a
// new or a restored instance (stored pins and values), GO_CLOSE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_test_util.h"

using namespace vxhost;
using namespace paneltest;

namespace {

TEST(PanelLifecycle, NewAndRestoredInstancesInitialiseFromWhatTheHostHolds) {
    const struct {
        bool restored;
        std::vector<std::string> reports;
    } cases[] = {
        // New: the declared defaults; the panel adds its pin.
        {false, {"made 1.5", "init 0 13 1"}},
        // Restored: the stored pin and values are there before the panel.
        {true, {"made 9", "init 1 13 -1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restored);
        Host host;
        Instance& p = host.AddInstance(PanelFixturePath(), "p");
        if (c.restored) {
            EXPECT_EQ(host.AddPanelPin("p", DT_FLOAT32, DR_OUT, "Added"), kDeclaredPins);
            host.SetPanelValue("p", LEVEL, 9.0);
            host.SetPanelValue("p", "Added", 4.0);
        }
        host.OpenPanel("p", c.restored);
        // Nobody was told of the stored values.
        EXPECT_EQ(PanelReports(host, p), c.reports);
        ASSERT_EQ(p.PanelPinCount(), kDeclaredPins + 1);
        EXPECT_EQ(p.Pin(kDeclaredPins).info.name, "Added");
        EXPECT_EQ(host.GetPanelValue("p", "Added"), c.restored ? 4.0f : 0.0f);
        const auto init =
            host.GetTranscript().Select(EntryKind::PanelDispatch, p.Id(), GO_INITIALISE);
        ASSERT_EQ(init.size(), 1u);
        EXPECT_EQ(init[0].index, c.restored ? 1 : 0);
    }
}

TEST(PanelLifecycle, CloseEndsThePanelAndItsIdleTicks) {
    Host host;
    Instance& p = host.AddInstance(PanelFixturePath(), "p");
    host.OpenPanel("p");
    PanelCommand(p, hosttest::Id("idle"), {1});
    EXPECT_EQ(host.Idle(), 1);
    host.CloseInstance("p");
    EXPECT_TRUE(p.Panel().IsClosed());
    EXPECT_FALSE(p.Panel().IsCreated());
    EXPECT_EQ(host.Idle(), 0);
    const auto close = host.GetTranscript().Select(EntryKind::PanelDispatch, p.Id(), GO_CLOSE);
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close[0].result, 1);
    // The values stay with the host; nobody is told any more.
    const int64_t told = p.Panel().PinChangedCount();
    host.SetPanelValue("p", LEVEL, 2.0);
    EXPECT_EQ(host.GetPanelValue("p", LEVEL), 2.0f);
    EXPECT_EQ(p.Panel().PinChangedCount(), told);
    EXPECT_THROW(p.Panel().Dispatch(GO_IDLE), HostError);
}

TEST(PanelLifecycle, AModuleWithoutAPanelSideHasNone) {
    Host host;
    Instance& a = host.AddInstance(hosttest::FixturePath(), "a");
    EXPECT_FALSE(a.Panel().TryCreate());
    EXPECT_THROW(host.OpenPanel("a"), HostError);
    EXPECT_FALSE(a.Panel().IsCreated());
}

}  // namespace
