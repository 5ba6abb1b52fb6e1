// HostConfig::honour_sleep: after HM_SLEEP the host calls process again only
// once an event for the instance arrives; with the option off it keeps
// calling, as some hosts do. The fixture's process 2 asks to sleep on every
// call.
#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

namespace {

// Process calls the fixture gets in three blocks after it starts sleeping.
size_t CallsWhileAsleep(bool honour) {
    HostConfig config;
    config.honour_sleep = honour;
    Host host(config);
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    Command(a, Id("proc"), {2});
    host.Run(3 * 64);
    size_t calls = 0;
    for (const TranscriptEntry& e : host.GetTranscript().Select(EntryKind::Process, a.Id()))
        if (e.clock >= 64) ++calls;
    return calls;
}

}  // namespace

TEST(HonourSleep, OnByDefaultTheSleeperGetsOneCallOnly) {
    EXPECT_TRUE(HostConfig().honour_sleep);
    EXPECT_EQ(CallsWhileAsleep(true), 1u);
}

TEST(HonourSleep, OffTheHostKeepsCalling) { EXPECT_EQ(CallsWhileAsleep(false), 3u); }
