// Statuses along wires: a source that reports its status again and again at
// one clock (as a module does that reports once for every event it handles)
// tells its sinks only what changes for them: a report that would leave the
// input with the status and value the last pending report leaves it with is
// not passed on. A change (ST_CHANGED) leaves the input static, so a static
// report after it is nothing new; every other change is still told, in
// order.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

namespace {

// The ET_PIN_UPDATE statuses the instance was handed for the pin at clock.
std::vector<int32_t> StatusesAt(const Host& host, const Instance& instance, int32_t pin,
                                uint32_t clock) {
    std::vector<int32_t> out;
    for (const TranscriptEntry& e : host.GetTranscript().Select(EntryKind::Event, instance.Id()))
        if (e.event.type == ET_PIN_UPDATE && e.event.time_stamp == clock &&
            e.event.ptr == instance.Pin(pin).info.audio_index)
            out.push_back(e.event.data1);
    return out;
}

struct Report {
    int32_t clock;
    int32_t status;
};

TEST(WireStatus, RepeatsAtOneClockAreToldOnceChangesEachTime) {
    const struct {
        const char* why;
        std::vector<Report> reports;
        uint32_t clock;
        std::vector<int32_t> told;
    } cases[] = {
        {"a repeat at one clock is told once",
         {{3, ST_CHANGED}, {3, ST_CHANGED}, {3, ST_CHANGED}}, 3, {ST_CHANGED}},
        {"every change is told, a status that comes back too",
         {{3, ST_STREAMING}, {3, ST_CHANGED}, {3, ST_STREAMING}}, 3,
         {ST_STREAMING, ST_CHANGED, ST_STREAMING}},
        {"only the repeat of the last one told goes",
         {{3, ST_CHANGED}, {3, ST_STREAMING}, {3, ST_STREAMING}}, 3,
         {ST_CHANGED, ST_STREAMING}},
        {"the same status at another clock is told again",
         {{3, ST_STREAMING}, {4, ST_STREAMING}, {3, ST_STREAMING}}, 3,
         {ST_STREAMING, ST_STREAMING}},
        {"the host's own first status is not merged with a wire's report",
         {{0, ST_STATIC}}, 0, {ST_STATIC, ST_STATIC}},
        {"static after a change leaves the input static: changed and static in turn are "
         "one change",
         {{3, ST_CHANGED}, {3, ST_STATIC}, {3, ST_CHANGED}, {3, ST_STATIC}, {3, ST_CHANGED}}, 3,
         {ST_CHANGED}},
        {"static first, then changed and static in turn",
         {{3, ST_STATIC}, {3, ST_CHANGED}, {3, ST_STATIC}, {3, ST_CHANGED}}, 3,
         {ST_STATIC, ST_CHANGED}},
        {"streaming after a change, and a change after streaming, are told",
         {{3, ST_CHANGED}, {3, ST_STATIC}, {3, ST_STREAMING}, {3, ST_CHANGED}}, 3,
         {ST_CHANGED, ST_STREAMING, ST_CHANGED}},
        {"static after streaming is told", {{3, ST_STREAMING}, {3, ST_STATIC}}, 3,
         {ST_STREAMING, ST_STATIC}},
        {"a change after static is told", {{3, ST_STATIC}, {3, ST_CHANGED}}, 3,
         {ST_STATIC, ST_CHANGED}},
        {"statuses no framework defines are told on change only",
         {{3, 7}, {3, 7}, {3, -1}, {3, 7}}, 3, {7, -1, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Host host;
        Instance& a = host.AddInstance(FixturePath(), "a");
        Instance& b = host.AddInstance(FixturePath(), "b");
        host.Connect("a.Out", "b.In");
        host.Start();
        for (const Report& r : c.reports) Command(a, Id("stat"), {r.clock, r.status});
        host.RunBlock();
        EXPECT_EQ(StatusesAt(host, b, IN, c.clock), c.told);
    }
}

// Once delivered, a report is no longer pending: the same report again,
// even for the same (now past) clock, is told again, at the next boundary.
TEST(WireStatus, ARepeatAfterTheDeliveryIsToldAgain) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    host.Connect("a.Out", "b.In");
    host.Start();
    Command(a, Id("stat"), {3, ST_STREAMING});
    host.RunBlock();  // 0..63: b is told at 3
    Command(a, Id("stat"), {3, ST_STREAMING});
    host.RunBlock();  // 64..127: b is told at 64, the stamp raised
    EXPECT_EQ(StatusesAt(host, b, IN, 3), std::vector<int32_t>{ST_STREAMING});
    EXPECT_EQ(StatusesAt(host, b, IN, 64), std::vector<int32_t>{ST_STREAMING});
}

TEST(WireStatus, AValueReportedAgainAtOneClockIsToldOnceAnotherValueAgain) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* why;
        float first, second;
        size_t told;
        int32_t second_status;
    } cases[] = {
        {"the same value", 3.0f, 3.0f, 1, ST_CHANGED},
        {"another value", 3.0f, 4.0f, 2, ST_CHANGED},
        {"0 and -0 differ in their bits", 0.0f, -0.0f, 2, ST_CHANGED},
        {"the same NaN", nan, nan, 1, ST_CHANGED},
        {"a NaN after a number", 3.0f, nan, 2, ST_CHANGED},
        {"static after the change, the same value", 3.0f, 3.0f, 1, ST_STATIC},
        {"static after the change, another value", 3.0f, 4.0f, 2, ST_STATIC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Host host;
        Instance& v = host.AddInstance(VX_VALUE_FIXTURE, "v");
        Instance& f = host.AddInstance(FixturePath(), "f");
        host.Connect("v.Value Out", "f.Gain");
        host.RunBlock();
        for (const auto& [value, status] : {std::pair{c.first, int32_t{ST_CHANGED}},
                                            std::pair{c.second, c.second_status}}) {
            int32_t bits;
            std::memcpy(&bits, &value, 4);
            host.ScheduleAction("v", 70,
                                [&v, bits, s = status] { Command(v, Id("set "), {bits, s}); });
        }
        host.RunBlock();
        EXPECT_EQ(StatusesAt(host, f, GAIN, 70).size(), c.told);
        // The input holds the last value either way.
        const float gain = FloatAt(Ask(host, f, Id("vals")), 0);
        EXPECT_EQ(std::memcmp(&gain, &c.second, 4), 0) << gain;
    }
}

// A chain of n instances of one deliverable, each output wired to the next
// one's input, the first input streaming: each instance reports its output's
// status once for every status event it handles in the first block (several
// modules a static and a changed report in turn for each setting), so without
// the merging instance k would be handed about 4k to 8k events there, and
// the chain's first block would grow with n^2. Merged, the last instance is
// handed as many status events whatever the chain's length, and the whole
// chain a number that grows with n alone.
TEST(WireStatus, AChainHandsItsInstancesAsManyStatusesWhateverItsLength) {
    const struct {
        const char* deliverable;
        const char* input;
        const char* output;
        size_t most;  // status events for the last instance: its inputs and settings, a few changes
    } chains[] = {
        {"curve_distort.vxm", "Input", "Output", 8},
        {"signal_range_map.vxm", "Input", "Output", 8},
        {"pitch_to_frequency.vxm", "Volts", "Freq", 6},
        {"state_variable_filter.vxm", "Signal", "Lowpass", 12},
    };
    struct Counts {
        size_t last = 0;
        size_t all = 0;
    };
    for (const auto& chain : chains) {
        SCOPED_TRACE(chain.deliverable);
        const auto statuses = [&chain](int n) {
            Host host;
            for (int i = 0; i < n; ++i) {
                host.AddInstance(std::string(VX_MODULE_DIR) + "/" + chain.deliverable,
                                 "c" + std::to_string(i));
                if (i > 0)
                    host.Connect("c" + std::to_string(i - 1) + "." + chain.output,
                                 "c" + std::to_string(i) + "." + chain.input);
            }
            host.SetInputCallback("c0", chain.input,
                                  [](uint32_t clock, float* buffer, int32_t frames) {
                                      for (int32_t i = 0; i < frames; ++i)
                                          buffer[i] = float((clock + i) % 100) / 200.0f;
                                  });
            host.RunBlock();
            Counts counts;
            for (int i = 0; i < n; ++i) {
                const Instance& c = host.GetInstance("c" + std::to_string(i));
                size_t count = 0;
                for (const TranscriptEntry& e :
                     host.GetTranscript().Select(EntryKind::Event, c.Id()))
                    if (e.event.type == ET_PIN_UPDATE) ++count;
                counts.all += count;
                if (i == n - 1) counts.last = count;
            }
            return counts;
        };
        const Counts short_chain = statuses(20);
        const Counts long_chain = statuses(40);
        EXPECT_EQ(long_chain.last, short_chain.last);
        EXPECT_LE(short_chain.last, chain.most);
        // Every instance after the first two is handed what the last one is.
        EXPECT_EQ(long_chain.all - short_chain.all, 20 * short_chain.last);
    }
}

}  // namespace
