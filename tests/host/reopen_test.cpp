// A second open (Host::Reopen), as a host that restarts its processing
// sends it: the events of the run that ended are dropped, the module is
// awake, and it is told every input's status again after MO_OPEN, as after
// its first open.
#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

namespace {

using Statuses = std::vector<std::pair<int32_t, int32_t>>;

size_t Opens(const Host& host, const Instance& i) {
    return host.GetTranscript().Select(EntryKind::Dispatch, i.Id(), MO_OPEN).size();
}

TEST(Reopen, DropsTheOldRunsEventsWakesAndSendsEveryStatusAgain) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.FeedInput("a", "In", std::vector<float>(1000, 0.25f));
    host.RunBlock();
    const auto first = PinReports(host, a);
    // Inputs with an audio-side index: In (fed: streaming), Gain, Mode,
    // Count, Flag, Name, MIDI In, Extra In (static).
    const Statuses statuses = {
        {0, ST_STREAMING}, {2, ST_STATIC}, {3, ST_STATIC}, {4, ST_STATIC},
        {5, ST_STATIC},    {6, ST_STATIC}, {7, ST_STATIC}, {9, ST_STATIC}};
    EXPECT_EQ(first, statuses);
    // A deferred call for later (clock 364), and the module asleep.
    Command(a, Id("defr"), {int32_t(host.Clock()) + 300});
    Command(a, Id("proc"), {2});
    host.RunBlock();
    const size_t calls = ProcessCalls(host, a).size();
    host.RunBlock();
    EXPECT_EQ(ProcessCalls(host, a).size(), calls) << "asleep";

    host.Reopen("a");
    EXPECT_EQ(Opens(host, a), 2u);
    host.Run(4 * 64);  // past clock 364
    const auto all = PinReports(host, a);
    ASSERT_EQ(all.size(), 2 * statuses.size());
    EXPECT_EQ(Statuses(all.begin() + statuses.size(), all.end()), statuses);
    EXPECT_TRUE(Reports(host, a, Id("dcal")).empty()) << "the old run's deferred call";
    // Awake: Open installed the copy process, which runs every block.
    EXPECT_EQ(ProcessCalls(host, a).size(), calls + 4);
    EXPECT_EQ(host.OutputBuffer("a", "Out")[0], 0.25f * 2.5f);
}

TEST(Reopen, AWiredInputGetsTheStatusItsSourceReportedLast) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    host.Connect("a.Out", "b.In");
    host.RunBlock();
    EXPECT_EQ(PinReports(host, b).front(), std::make_pair(0, int32_t(ST_STATIC)));
    Command(a, Id("stat"), {int32_t(host.Clock()), ST_STREAMING});
    host.RunBlock();
    EXPECT_EQ(PinReports(host, b).back(), std::make_pair(0, int32_t(ST_STREAMING)));
    const size_t before = PinReports(host, b).size();
    host.Reopen("b");
    host.RunBlock();
    const auto after = PinReports(host, b);
    ASSERT_GT(after.size(), before);
    EXPECT_EQ(after[before], std::make_pair(0, int32_t(ST_STREAMING)));
}

TEST(Reopen, AValueWaitingForItsEventIsInTheVariableAtTheOpen) {
    // Gain set between blocks waits for the next block's status event; the
    // open drops that event but not the value, and the module's variable
    // holds it when MO_OPEN arrives.
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    host.SetPinValue("a", "Gain", 7.5);
    host.Reopen("a");
    EXPECT_EQ(FloatAt(Ask(host, a, Id("vals")), 0), 7.5f);
    host.RunBlock();
    EXPECT_EQ(FloatAt(Ask(host, a, Id("vals")), 0), 7.5f);
}

TEST(Reopen, OnlyAStartedInstanceThatIsStillThere) {
    Host host;
    host.AddInstance(FixturePath(), "a");
    EXPECT_EQ(ErrorOf([&] { host.Reopen("a"); }),
              "instance 'a': opened again before the patch started");
    host.Start();
    host.CloseInstance("a");
    EXPECT_EQ(ErrorOf([&] { host.Reopen("a"); }),
              "instance 'a': open again after the module was closed");
}

}  // namespace
