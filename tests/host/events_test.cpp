// Time and events: the initial statuses, OnStatusUpdate semantics, deferred
// calls, the event copy of HM_ADD_EVENT, stable order, blocks cut at event
// clocks, the clock while an event is delivered, CurrentSample and sleep.
#include <algorithm>

#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

TEST(Events, AfterOpenEveryInputAndSettingGetsOneStatus) {
    HostConfig config;
    config.start_clock = 500;
    Host host(config);
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.FeedInput("a", "In", std::vector<float>(1000, 0.25f));
    host.RunBlock();
    auto events = host.GetTranscript().Select(EntryKind::Event, a.Id());
    ASSERT_EQ(events.size(), 8u);
    const int32_t expected_pins[] = {0, 2, 3, 4, 5, 6, 7, 9};
    for (size_t k = 0; k < events.size(); ++k) {
        EXPECT_EQ(events[k].event.type, ET_PIN_UPDATE);
        EXPECT_EQ(events[k].event.ptr, expected_pins[k]);
        EXPECT_EQ(events[k].event.time_stamp, 500u);
        EXPECT_EQ(events[k].event.data1, k == 0 ? ST_STREAMING : ST_STATIC);
    }
    // Delivered after MO_OPEN, before the first process call.
    const auto& all = host.GetTranscript().Entries();
    size_t open = 0, first_event = 0, first_process = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        if (all[k].kind == EntryKind::Dispatch && all[k].opcode == MO_OPEN) open = k;
        if (all[k].kind == EntryKind::Event && !first_event) first_event = k;
        if (all[k].kind == EntryKind::Process && !first_process) first_process = k;
    }
    EXPECT_LT(open, first_event);
    EXPECT_LT(first_event, first_process);
    EXPECT_EQ(PinReports(host, a).front(), std::make_pair(0, int32_t(ST_STREAMING)));
}

TEST(Events, HandlerSeesChangedAndLaterReadsStatic) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.FeedInput("a", "In", std::vector<float>(10000, 0.1f));
    host.RunBlock();
    host.SetPinValue("a", "Gain", 3.0);
    host.RunBlock();
    auto reports = PinReports(host, a);
    EXPECT_EQ(reports.back(), std::make_pair(2, int32_t(ST_CHANGED)));
    EXPECT_EQ(WordAt(Ask(host, a, Id("qst "), {2}), 0), ST_STATIC);
    // A streaming status stays.
    EXPECT_EQ(WordAt(Ask(host, a, Id("qst "), {0}), 0), ST_STREAMING);
    // The new value was in the variable when the status arrived.
    EXPECT_EQ(FloatAt(Ask(host, a, Id("vals")), 0), 3.0f);
}

TEST(Events, ValueChangeOfAnUnconnectedAudioInputRefillsItsBuffer) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    host.SetPinValue("a", "In", -2.0);
    host.RunBlock();
    for (int i = 0; i < host.Config().block_size; ++i) ASSERT_EQ(a.Pin(IN).buffer[i], -0.2f);
    EXPECT_EQ(host.OutputBuffer("a", "Out")[5], -0.2f * 2.5f);
}

TEST(Events, DeferredCallComesBackAtItsClock) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();  // clock 64
    Command(a, Id("defr"), {100});
    host.RunBlock();
    auto dcal = Reports(host, a, Id("dcal"));
    ASSERT_EQ(dcal.size(), 1u);
    EXPECT_EQ(WordAt(dcal[0], 0), 100);
    // The host copied the event at once and handed it back at 100.
    auto add = host.GetTranscript().Requests(a.Id(), HM_ADD_EVENT);
    ASSERT_EQ(add.size(), 1u);
    EXPECT_EQ(add[0].event.time_stamp, 100u);
    EXPECT_EQ(add[0].event.type, ET_MEMBER_CALL);
    auto events = host.GetTranscript().Select(EntryKind::Event, a.Id());
    EXPECT_EQ(events.back().event.type, ET_MEMBER_CALL);
    EXPECT_EQ(events.back().event.ptr, add[0].event.ptr);
    // The block was cut at 100.
    auto calls = ProcessCalls(host, a);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 2], std::make_pair(0, 36));
    EXPECT_EQ(calls.back(), std::make_pair(36, 28));
}

TEST(Events, ClockAnswersTheStampWhileAnEventIsDelivered) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    Command(a, Id("evnt"), {77});
    Command(a, Id("defr"), {77});
    Command(a, Id("defr"), {90});  // alone at its clock
    host.RunBlock();
    host.RunBlock();
    // Both events at 77, in the order added; the deferred calls read 77 and 90.
    std::vector<int32_t> types;
    for (const auto& e : host.GetTranscript().Select(EntryKind::Event, a.Id()))
        if (e.event.time_stamp >= 77) types.push_back(e.event.type);
    EXPECT_EQ(types, (std::vector<int32_t>{ET_PROGRAM_CHANGE, ET_MEMBER_CALL, ET_MEMBER_CALL}));
    const auto dcal = Reports(host, a, Id("dcal"));
    ASSERT_EQ(dcal.size(), 2u);
    EXPECT_EQ(WordAt(dcal[0], 0), 77);
    EXPECT_EQ(WordAt(dcal[1], 0), 90);
    // Every HM_SAMPLE_CLOCK asked while a deferred call ran (after its
    // event, before the next process call) answered that event's stamp.
    // The stamps of the deferred calls that asked at least once.
    std::vector<int64_t> asked;
    int64_t stamp = -1;
    for (const TranscriptEntry& e : host.GetTranscript().Entries()) {
        if (e.instance != a.Id()) continue;
        if (e.kind == EntryKind::Event)
            stamp = e.event.type == ET_MEMBER_CALL ? int64_t(e.event.time_stamp) : -1;
        if (e.kind == EntryKind::Process) stamp = -1;
        if (stamp >= 0 && e.kind == EntryKind::Request && e.opcode == HM_SAMPLE_CLOCK) {
            EXPECT_EQ(e.result, stamp);
            if (asked.empty() || asked.back() != stamp) asked.push_back(stamp);
        }
    }
    EXPECT_EQ(asked, (std::vector<int64_t>{77, 90}));
    auto calls = ProcessCalls(host, a);
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{
                         {0, 64}, {0, 13}, {13, 13}, {26, 38}}));
}

TEST(Events, EqualStampsKeepTheirOrder) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    for (int k = 0; k < 5; ++k) {
        VxEvent e{};
        e.time_stamp = 10;
        e.type = ET_PROGRAM_CHANGE;
        e.data1 = k;
        host.QueueEvent("a", e);
    }
    VxEvent early{};
    early.time_stamp = 5;
    early.type = ET_PROGRAM_CHANGE;
    early.data1 = 99;
    host.QueueEvent("a", early);
    host.RunBlock();
    std::vector<int32_t> order;
    for (const auto& e : host.GetTranscript().Select(EntryKind::Event, a.Id()))
        if (e.event.type == ET_PROGRAM_CHANGE) order.push_back(e.event.data1);
    EXPECT_EQ(order, (std::vector<int32_t>{99, 0, 1, 2, 3, 4}));
}

TEST(Events, ManyEventsComeOutByClockThenByArrival) {
    // 300 events over 50 clocks, queued in a scrambled order: delivered
    // sorted by clock, those of one clock in the order they were queued.
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    std::vector<std::pair<uint32_t, int32_t>> queued;
    for (int32_t k = 0; k < 300; ++k) {
        VxEvent e{};
        e.time_stamp = uint32_t((k * 37) % 50 + 1);
        e.type = ET_PROGRAM_CHANGE;
        e.data1 = k;
        host.QueueEvent("a", e);
        queued.emplace_back(e.time_stamp, k);
    }
    std::stable_sort(queued.begin(), queued.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    host.RunBlock();
    std::vector<std::pair<uint32_t, int32_t>> delivered;
    for (const auto& e : host.GetTranscript().Select(EntryKind::Event, a.Id()))
        if (e.event.type == ET_PROGRAM_CHANGE)
            delivered.emplace_back(e.event.time_stamp, e.event.data1);
    EXPECT_EQ(delivered, queued);
}

TEST(Events, EventsInThePastAreDeliveredAtTheNextBoundaryWithTheStampRaised) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Run(128);
    VxEvent e{};
    e.time_stamp = 10;
    e.type = ET_PROGRAM_CHANGE;
    host.QueueEvent("a", e);
    host.RunBlock();
    auto events = host.GetTranscript().Select(EntryKind::Event, a.Id());
    EXPECT_EQ(events.back().event.time_stamp, 128u);
}

TEST(Events, CurrentSampleReadsTheBufferAtClockMinusBase) {
    Host host;  // block size 64: the block holding clock 1000 starts at 960
    Instance& a = host.AddInstance(FixturePath(), "a");
    std::vector<float> ramp(2048);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 4096.0f;
    host.FeedInput("a", "In", ramp);
    host.ScheduleAction("a", 1000, [&] { Command(a, Id("cur ")); });
    host.Run(1024);
    auto cur = Reports(host, a, Id("cur "));
    ASSERT_EQ(cur.size(), 1u);
    EXPECT_EQ(FloatAt(cur[0], 0), ramp[1000]);  // element 40 of the block at 960
    auto base = host.GetTranscript().Requests(a.Id(), HM_BUFFER_BASE);
    ASSERT_EQ(base.size(), 1u);
    EXPECT_EQ(base[0].result, 960);
    EXPECT_EQ(base[0].clock, 1000u);
}

TEST(Events, SleepStopsProcessCallsUntilAnEventArrives) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    Command(a, Id("proc"), {2});  // SleepProcess
    host.RunBlock();              // one call, which asks to sleep
    EXPECT_TRUE(a.Audio().IsAsleep());
    const size_t calls = ProcessCalls(host, a).size();
    host.Run(256);
    EXPECT_EQ(ProcessCalls(host, a).size(), calls);
    // An event wakes it at its clock.
    VxEvent e{};
    e.time_stamp = host.Clock() + 20;
    e.type = ET_PROGRAM_CHANGE;
    host.QueueEvent("a", e);
    host.RunBlock();
    auto all = ProcessCalls(host, a);
    ASSERT_EQ(all.size(), calls + 1);
    EXPECT_EQ(all.back(), std::make_pair(20, 44));
}

TEST(Events, SleepingModuleKeepsItsOutputs) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    const float before = host.OutputBuffer("a", "Out")[3];
    EXPECT_EQ(before, 0.5f * 2.5f);
    Command(a, Id("proc"), {2});
    host.SetPinValue("a", "Gain", 1.0);  // status wakes it; it sleeps again
    host.Run(192);
    EXPECT_EQ(host.OutputBuffer("a", "Out")[3], before);
}

TEST(Events, RawDeliveryLetsTheClockDifferFromTheStamp) {
    // A deferred call stamped 100 handed over while HM_SAMPLE_CLOCK answers
    // 9: the module sees 9. With assertions its check of the stamp against
    // the clock stops it; without, the call runs and reads 9.
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    Command(a, Id("defr"), {100});
    const auto add = host.GetTranscript().Requests(a.Id(), HM_ADD_EVENT);
    ASSERT_EQ(add.size(), 1u);
    const VxEvent deferred = add[0].event;
    ASSERT_EQ(deferred.time_stamp, 100u);
    if (VX_ASSERTIONS_ON) {
        EXPECT_DEATH(a.Audio().DeliverEventRaw(deferred, 9), "e->time_stamp == SampleClock\\(\\)");
        a.Audio().DeliverEventRaw(deferred, 100);
        EXPECT_EQ(WordAt(Reports(host, a, Id("dcal")).at(0), 0), 100);
    } else {
        a.Audio().DeliverEventRaw(deferred, 9);
        EXPECT_EQ(WordAt(Reports(host, a, Id("dcal")).at(0), 0), 9);
    }
    const auto delivered = host.GetTranscript().Select(EntryKind::Event, a.Id());
    EXPECT_EQ(delivered.back().event.time_stamp, 100u);  // handed over as it was
    EXPECT_EQ(a.Audio().SampleClock(), 0u);  // restored afterwards
}

TEST(Events, ABufferRefilledAtAnEventsClockChangesFromThatClockOn) {
    // "In" holds 5 V (0.5 in the buffer). At clock 100, inside the second
    // block (64..127), it is set to -2 V: the buffer holds 0.5 up to sample
    // 35 of that block and -0.2 from sample 36 on, and all of the next block
    // holds -0.2.
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RecordOutput("a", "Out");
    host.RunBlock();
    host.ScheduleAction("a", 100, [&] { host.SetPinValue("a", "In", -2.0); });
    host.RunBlock();
    const float* in = a.Pin(IN).buffer;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(in[i], i < 36 ? 0.5f : -0.2f) << "sample " << i;
    host.RunBlock();
    for (int i = 0; i < 64; ++i) ASSERT_EQ(in[i], -0.2f) << "next block, sample " << i;
    const std::vector<float>& out = host.Recorded("a", "Out");  // In times 2.5
    ASSERT_EQ(out.size(), 192u);
    for (size_t i = 64; i < 192; ++i) ASSERT_EQ(out[i], i < 100 ? 1.25f : -0.5f) << i;
}

TEST(Events, ClockWrapsAt32Bits) {
    HostConfig config;
    config.start_clock = 0xFFFFFFC0u;  // one block before the wrap
    Host host(config);
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    EXPECT_EQ(host.Clock(), 0u);
    Command(a, Id("defr"), {10});
    host.RunBlock();
    EXPECT_EQ(WordAt(Reports(host, a, Id("dcal")).at(0), 0), 10);
}
