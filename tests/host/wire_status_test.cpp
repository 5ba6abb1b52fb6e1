// Statuses along wires: a source that reports the same status again at one
// clock (as a module does that reports once for every event it handles)
// tells its sinks once; every change is still told, in order.
#include <cmath>
#include <cstring>
#include <limits>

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
    } cases[] = {
        {"the same value", 3.0f, 3.0f, 1},
        {"another value", 3.0f, 4.0f, 2},
        {"0 and -0 differ in their bits", 0.0f, -0.0f, 2},
        {"the same NaN", nan, nan, 1},
        {"a NaN after a number", 3.0f, nan, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Host host;
        Instance& v = host.AddInstance(VX_VALUE_FIXTURE, "v");
        Instance& f = host.AddInstance(FixturePath(), "f");
        host.Connect("v.Value Out", "f.Gain");
        host.RunBlock();
        for (float value : {c.first, c.second}) {
            int32_t bits;
            std::memcpy(&bits, &value, 4);
            host.ScheduleAction("v", 70, [&v, bits] { Command(v, Id("set "), {bits}); });
        }
        host.RunBlock();
        EXPECT_EQ(StatusesAt(host, f, GAIN, 70).size(), c.told);
        // The input holds the last value either way.
        const float gain = FloatAt(Ask(host, f, Id("vals")), 0);
        EXPECT_EQ(std::memcmp(&gain, &c.second, 4), 0) << gain;
    }
}

// A chain of curve_distort instances: each reports its output's status once
// for every status event it handles in the first block, so without the
// merging instance k would be handed about 4k events there. The last of a
// chain is handed as many status events whatever the chain's length.
TEST(WireStatus, AChainHandsItsLastInstanceAsManyStatusesWhateverItsLength) {
    const auto last_statuses = [](int n) {
        HostConfig config;
        Host host(config);
        for (int i = 0; i < n; ++i) {
            host.AddInstance(std::string(VX_MODULE_DIR) + "/curve_distort.vxm",
                             "c" + std::to_string(i));
            if (i > 0)
                host.Connect("c" + std::to_string(i - 1) + ".Output",
                             "c" + std::to_string(i) + ".Input");
        }
        host.SetPinValue("c0", "Amount", 1.0);
        host.SetInputCallback("c0", "Input", [](uint32_t clock, float* buffer, int32_t frames) {
            for (int32_t i = 0; i < frames; ++i) buffer[i] = float((clock + i) % 100) / 200.0f;
        });
        host.RunBlock();
        size_t count = 0;
        const Instance& last = host.GetInstance("c" + std::to_string(n - 1));
        for (const TranscriptEntry& e : host.GetTranscript().Select(EntryKind::Event, last.Id()))
            if (e.event.type == ET_PIN_UPDATE) ++count;
        return count;
    };
    const size_t short_chain = last_statuses(5);
    EXPECT_EQ(last_statuses(40), short_chain);
    EXPECT_LE(short_chain, 8u) << "four settings and inputs, and a few changes of Input";
}

}  // namespace
