// The platform services as our host answers them to a module: the cache
// directory and the loaded executables from the configuration, message boxes
// collected, and a panel drawing onto the canvas the host hands it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_test_util.h"

using namespace vxhost;
using namespace paneltest;

namespace {

TEST(HostPlatform, ModulesSeeTheHostsDirectoryExecutablesAndMessageSink) {
    const struct {
        std::vector<std::string> executables;
        std::string expected;
    } cases[] = {
        {{"Vantorix.exe"}, "plat 1 0 /tmp/vx-cache"},
        {{"VANTOR~1.exe"}, "plat 0 1 /tmp/vx-cache"},
        {{}, "plat 0 0 /tmp/vx-cache"},
    };
    for (const auto& c : cases) {
        HostConfig config;
        config.cache_directory = "/tmp/vx-cache";
        config.loaded_executables = c.executables;
        config.print_messages = false;
        Host host(config);
        Instance& p = host.AddInstance(PanelFixturePath(), "p");
        host.OpenPanel("p", false);
        PanelCommand(p, hosttest::Id("plat"), {});
        EXPECT_EQ(PanelReports(host, p, "plat"), std::vector<std::string>{c.expected});
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(host.Messages()[0].caption, "Fixture");
        EXPECT_EQ(host.Messages()[0].text, "from the panel");
    }
}

TEST(HostPlatform, PaintDrawsOnTheCanvasTheHostProvides) {
    Host host;
    host.AddInstance(PanelFixturePath(), "p");
    host.OpenPanel("p", false);
    const std::vector<uint32_t> pixels = host.GetInstance("p").Panel().Paint(4, 3);
    // The fixture fills all but a one-pixel border.
    const std::vector<uint32_t> expected = {
        0, 0,          0, 0,  //
        0, 0x00123456, 0x00123456, 0,  //
        0, 0,          0, 0,
    };
    EXPECT_EQ(pixels, expected);
    EXPECT_THROW(host.GetInstance("p").Panel().Paint(0, 3), HostError);
}

}  // namespace
