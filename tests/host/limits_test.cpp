// The host's limits on what a module can make it hold: texts read bounded,
// the mail waiting for a panel side bounded in count and bytes, the events
// waiting for an instance bounded, with an error that names the instance
// responsible. (The tool's bad-input table runs the same misbehaving
// fixture end to end.)
#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

namespace {

std::string MisbehavingPath() { return std::string(VX_FIXTURE_DIR) + "/misbehaving_fixture.vxm"; }
std::string LongTextPath() { return std::string(VX_FIXTURE_DIR) + "/long_text_fixture.vxm"; }

TEST(Limits, TextsFromAModuleAreCutAtTheBound) {
    // The fixture's texts are 70,000 bytes without a terminator.
    Host host;
    Instance& m = host.AddInstance(LongTextPath(), "m");
    EXPECT_EQ(m.Identity().name, std::string(kMaxModuleText, 'x'));
    EXPECT_EQ(m.Identity().about, std::string(kMaxModuleText, 'x'));
    EXPECT_EQ(m.Pin(0).info.name, std::string(kMaxModuleText, 'x'));
    EXPECT_EQ(m.Pin(3).info.extra, std::string(kMaxModuleText, 'x'));
}

TEST(Limits, MailForAPanelThatNeverComesStaysBounded) {
    // 32 messages of 64 KiB per block, no panel side to take them: the
    // oldest go, so that at most kMaxAudioMailBytes wait.
    Host host;
    Instance& m = host.AddInstance(MisbehavingPath(), "m");
    host.SetPinValue("m", "Misbehave", "Message flood");
    host.GetTranscript().SetEnabled(false);
    host.Run(8 * host.Config().block_size);
    EXPECT_LE(m.Mail().Bytes(), kMaxAudioMailBytes);
    EXPECT_GE(m.Mail().Bytes(), kMaxAudioMailBytes - 65536);
    EXPECT_LE(m.Mail().Count(), kMaxAudioMail);
}

TEST(Limits, EventsQueuedFromOutsideStopAtTheBoundNamingTheInstance) {
    HostConfig config;
    config.max_pending_events = 10;
    Host host(config);
    host.AddInstance(FixturePath(), "a");
    host.Start();  // queues 8 initial statuses
    VxEvent e{};
    e.type = ET_PROGRAM_CHANGE;
    e.time_stamp = 100;
    host.QueueEvent("a", e);
    host.ScheduleAction("a", 100, [] {});
    EXPECT_EQ(ErrorOf([&] { host.QueueEvent("a", e); }),
              "instance 'a': event not queued: instance 'a' has 10 events pending already");
    // Once delivered, there is room again; delivery order is clock, then arrival.
    host.RunBlock();
    host.RunBlock();
    EXPECT_EQ(ErrorOf([&] { host.QueueEvent("a", e); }), "");
}

TEST(Limits, EventsAModuleAddsStopAtTheBound) {
    HostConfig config;
    config.max_pending_events = 20;
    Host host(config);
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    for (int k = 0; k < 20; ++k) Command(a, Id("defr"), {1000 + k});
    EXPECT_EQ(ErrorOf([&] { Command(a, Id("defr"), {2000}); }),
              "instance 'a': HM_ADD_EVENT: 20 events pending already");
}

TEST(Limits, AStatusFloodIsBlamedOnItsSender) {
    HostConfig config;
    config.record_transcript = false;
    Host host(config);
    host.AddInstance(MisbehavingPath(), "src");
    host.AddInstance(MisbehavingPath(), "dst");
    host.Connect("src.Value Out", "dst.Value In");
    host.SetPinValue("src", "Misbehave", "Status flood");
    EXPECT_EQ(ErrorOf([&] { host.RunBlock(); }),
              "instance 'src': status flood: instance 'dst' has 100000 events pending already");
}

}  // namespace
