// The platform services as our host answers them to a module: the cache
// directory and the loaded executables from the configuration, message boxes
// collected, and a panel drawing onto the canvas the host hands it; with
// several hosts in one process, the newest alive owns the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "vx_platform/platform.h"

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

// One host of several in a process, with its own directory and executables
// and a panel fixture that asks the platform ("plat").
struct PlatformHost {
    explicit PlatformHost(int n) : host(Config(n)), panel(host.AddInstance(PanelFixturePath(), "p")) {
        host.OpenPanel("p", false);
    }
    static HostConfig Config(int n) {
        HostConfig config;
        config.cache_directory = "/tmp/vx-host-" + std::to_string(n);
        // None, the short form, the full name of the host executable.
        const std::vector<std::string> executables[] = {{}, {"VANTOR~1.exe"}, {"Vantorix.exe"}};
        config.loaded_executables = executables[n];
        config.print_messages = false;
        return config;
    }
    // What the module sees now: "plat L S D" (the fixture also shows a
    // message box, which goes to whichever host owns the platform).
    std::string Ask() {
        PanelCommand(panel, hosttest::Id("plat"), {});
        return LastReport(host, panel, "plat");
    }
    Host host;
    Instance& panel;
};

// Three hosts, destroyed in every order: after each destruction the newest
// host still alive owns the platform (its directory, its executables, its
// message boxes), whether the one destroyed owned it or not. With none left
// the platform's defaults are back: the directory it gave before any host,
// no executable loaded, message boxes on standard error.
TEST(HostPlatform, TheNewestHostAliveOwnsThePlatform) {
    const std::string default_directory = vxp::SystemDirectory();
    const std::string expected[] = {"plat 0 0 /tmp/vx-host-0", "plat 0 1 /tmp/vx-host-1",
                                    "plat 1 0 /tmp/vx-host-2"};
    std::vector<int> order = {0, 1, 2};
    do {
        SCOPED_TRACE(::testing::Message() << "destroyed in the order " << order[0] << order[1]
                                          << order[2]);
        std::unique_ptr<PlatformHost> hosts[3];
        for (int n = 0; n < 3; ++n) hosts[n] = std::make_unique<PlatformHost>(n);
        for (int step = 0; step < 2; ++step) {
            hosts[order[step]].reset();
            int owner = 2;
            while (!hosts[owner]) --owner;
            std::vector<size_t> messages_before;
            for (const auto& h : hosts) messages_before.push_back(h ? h->host.Messages().size() : 0);
            EXPECT_EQ(hosts[owner]->Ask(), expected[owner]) << "after step " << step;
            for (int n = 0; n < 3; ++n) {
                if (!hosts[n]) continue;
                EXPECT_EQ(hosts[n]->host.Messages().size(), messages_before[n] + (n == owner))
                    << "host " << n << " after step " << step;
            }
        }
        hosts[order[2]].reset();
        EXPECT_EQ(vxp::SystemDirectory(), default_directory);
        EXPECT_FALSE(vxp::IsExecutableLoaded("Vantorix.exe"));
        EXPECT_FALSE(vxp::IsExecutableLoaded("VANTOR~1.exe"));
        ::testing::internal::CaptureStderr();
        vxp::MessageBox("after the hosts", "Check");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Check] after the hosts\n");
    } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
