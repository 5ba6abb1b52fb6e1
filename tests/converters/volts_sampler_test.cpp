// The volts sampler of volts_to_choice and volts_to_bool, driven through our
// host: when values are sent (one block after streaming starts, then once a
// period, at once when the input turns static), what each method sends
// (against a model of the periods written here), the rate's limits, the
// run-out and sleep, and the chain of periodic calls never doubling.
// volts_to_choice sends the sampled volts themselves on "DSP 2 GUI - Out",
// so it shows the sampler's values exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "module_rig.h"
#include "noise.h"

namespace {

using vxtest::ModuleRig;

constexpr int32_t kDspOut = 0;  // audio-side index of "DSP 2 GUI - Out"

struct Sent {
    uint32_t clock;
    float volts;
};

// volts_to_choice at 1000 Hz with blocks of `block` samples; every value it
// sends is collected with its clock (at most one per block, so the value is
// read from the pin after the block).
struct SamplerRig {
    SamplerRig(int32_t block, float sample_rate = 1000.0f, bool honour_sleep = true)
        : rig("volts_to_choice.vxm", Config(sample_rate, block, honour_sleep)) {}

    static vxhost::HostConfig Config(float sample_rate, int32_t block, bool honour_sleep) {
        vxhost::HostConfig config = vxtest::RigConfig(sample_rate, block);
        config.honour_sleep = honour_sleep;
        return config;
    }

    void RunBlocks(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const size_t before = Sends().size();
            rig.host.RunBlock();
            const auto sends = Sends();
            ASSERT_LE(sends.size(), before + 1) << "two sends in one block";
            if (sends.size() > before)
                sent.push_back({sends.back().clock,
                                float(rig.host.GetPin("m", "DSP 2 GUI - Out").value.number)});
        }
    }
    std::vector<vxhost::TranscriptEntry> Sends() const {
        std::vector<vxhost::TranscriptEntry> out;
        for (const auto& e : rig.Requests(HM_PIN_STATUS))
            if (e.index == kDspOut) out.push_back(e);
        return out;
    }
    std::vector<uint32_t> Clocks() const {
        std::vector<uint32_t> out;
        for (const Sent& s : sent) out.push_back(s.clock);
        return out;
    }
    size_t SleepRequests() const { return rig.Requests(HM_SLEEP).size(); }

    ModuleRig rig;
    std::vector<Sent> sent;
};

// What each method sends for the period that ends at clock `end` and began
// at `begin`: the input's samples as the module sees them, in float, then
// scaled in double as the module does.
float Expected(const std::vector<float>& x, const std::string& method, uint32_t begin,
               uint32_t end) {
    if (method == "Start") return float(double(x[begin]) * 10.0);
    if (method == "End") return float(double(x[end - 1]) * 10.0);
    if (method == "Start/End") return float((double(x[begin]) + double(x[end - 1])) * 5.0);
    float sum = 0.0f;
    for (uint32_t i = begin; i < end; ++i) sum = sum + x[i];
    return float(double(sum) * 10.0 / double(end - begin));
}

// Streaming noise: the first value one block (5 samples) after the start,
// then one every period (10 samples at 100 Hz), each exactly as the model
// says for its method.
TEST(VoltsSampler, SendsEachPeriodWhatItsMethodSamples) {
    const std::vector<float> x = vxtest::Noise(200, 3);
    for (const char* method : {"Start", "End", "Start/End", "All"}) {
        SCOPED_TRACE(method);
        SamplerRig s(5);
        s.rig.Set("Sampling Method", method);
        s.rig.Set("Sampling Rate (Hz)", 100.0);
        s.rig.Feed("Volts", x);
        s.RunBlocks(30);
        ASSERT_EQ(s.sent.size(), 15u);
        uint32_t begin = 0;
        for (size_t k = 0; k < s.sent.size(); ++k) {
            const uint32_t end = uint32_t(5 + 10 * k);
            EXPECT_EQ(s.sent[k].clock, end);
            EXPECT_EQ(s.sent[k].volts, Expected(x, method, begin, end)) << "send " << k;
            begin = end;
        }
    }
}

// Blocks of a single sample: each block still captures its one sample as
// the period's first and last, so every send is what the model says.
TEST(VoltsSampler, OneSampleBlocksCaptureTheirSample) {
    const std::vector<float> x = vxtest::Noise(100, 7);
    for (const char* method : {"Start", "End", "Start/End", "All"}) {
        SCOPED_TRACE(method);
        SamplerRig s(1);
        s.rig.Set("Sampling Method", method);
        s.rig.Set("Sampling Rate (Hz)", 100.0);  // period 10
        s.rig.Feed("Volts", x);
        s.RunBlocks(42);
        ASSERT_EQ(s.sent.size(), 5u);  // at 1, 11, 21, 31, 41
        uint32_t begin = 0;
        for (size_t k = 0; k < s.sent.size(); ++k) {
            const uint32_t end = uint32_t(1 + 10 * k);
            EXPECT_EQ(s.sent[k].clock, end);
            EXPECT_EQ(s.sent[k].volts, Expected(x, method, begin, end)) << "send " << k;
            begin = end;
        }
    }
}

// When the input starts streaming, the output the sampler names (the
// "List" pin of volts_to_choice, audio-side index 2) is reported changed at
// once, before the first value is sent.
TEST(VoltsSampler, StreamingStartReportsTheNamedOutputChanged) {
    constexpr int32_t kList = 2;
    SamplerRig s(5);
    s.rig.Feed("Volts", vxtest::Noise(50, 4));
    s.RunBlocks(1);
    std::vector<uint32_t> list_reports;
    for (const auto& e : s.rig.Requests(HM_PIN_STATUS))
        if (e.index == kList && e.value == ST_CHANGED) list_reports.push_back(e.clock);
    EXPECT_EQ(list_reports, std::vector<uint32_t>{0});
}

// A constant input c comes out as c volts whatever the method, streaming
// and after it turns static; once static the module sends at once, runs out
// one block (Start: until its next block) and sleeps.
TEST(VoltsSampler, ConstantInputAndRunOut) {
    const float c = 0.37f;
    const float volts = float(double(c) * 10.0);
    for (const char* method : {"Start", "End", "Start/End", "All"}) {
        SCOPED_TRACE(method);
        SamplerRig s(8);
        s.rig.Set("Sampling Method", method);
        s.rig.Set("Sampling Rate (Hz)", 50.0);  // period 20
        s.rig.Feed("Volts", std::vector<float>(60, c));
        s.RunBlocks(7);  // to clock 56: sends at 8, 28, 48
        EXPECT_EQ(s.Clocks(), (std::vector<uint32_t>{8, 28, 48}));
        EXPECT_EQ(s.SleepRequests(), 0u);
        s.RunBlocks(1);  // the feed ends at 60: the input's 0.0 goes out at once
        ASSERT_EQ(s.sent.size(), 4u);
        EXPECT_EQ(s.sent.back().clock, 60u);
        EXPECT_EQ(s.sent.back().volts, 0.0f);
        // All sums the period's samples in float, so its mean may be off by
        // the rounding of 20 additions: at most 20 * 2^-24 relative.
        const bool all = std::string(method) == "All";
        for (size_t k = 0; k < 3; ++k) {
            if (all) EXPECT_NEAR(s.sent[k].volts, volts, 20 * 0x1p-24 * volts) << k;
            else EXPECT_EQ(s.sent[k].volts, volts) << k;
        }
        // Start sleeps in the stretch after the notice; the others once one
        // block of samples has run out (60 + 8 = 68, in the next block).
        const bool start = std::string(method) == "Start";
        EXPECT_EQ(s.SleepRequests() > 0, start);
        s.RunBlocks(1);
        EXPECT_GT(s.SleepRequests(), 0u);
    }
}

// The periodic call queued while streaming still fires after the input
// turned static: it sends the value the input holds now, and the module
// still sleeps afterwards (with Start and Start/End too).
TEST(VoltsSampler, PendingCallAfterStaticSendsTheCurrentValue) {
    for (const char* method : {"Start", "End", "Start/End", "All"}) {
        SCOPED_TRACE(method);
        SamplerRig s(5);
        s.rig.Set("Sampling Method", method);
        s.rig.Set("Sampling Rate (Hz)", 100.0);
        s.rig.Feed("Volts", std::vector<float>(103, 0.5f));  // static at 103, a call at 105
        s.RunBlocks(40);
        // Sends at 5, 15, ..., 95, then 103 (static) and 105 (the pending call).
        ASSERT_GE(s.sent.size(), 12u);
        EXPECT_EQ(s.Clocks()[10], 103u);
        EXPECT_EQ(s.Clocks()[11], 105u);
        for (size_t k = 10; k < s.sent.size(); ++k) EXPECT_EQ(s.sent[k].volts, 0.0f) << k;
        // The chain ends: at the latest the call at 115 asks to sleep and
        // queues nothing.
        EXPECT_LE(s.sent.size(), 13u);
        EXPECT_GT(s.SleepRequests(), 0u);
        const auto sends = s.Sends().size();
        s.RunBlocks(40);
        EXPECT_EQ(s.Sends().size(), sends);
    }
}

// The periodic call still pending when the run-out of a static input ends
// sends the same mean whether the module sleeps or the host calls on: a
// host that ignores the request adds no more samples to the period's sum
// than a sleeping module does. The input streams noise, then holds 0.37
// (a level whose long float sums round); the call at 205 ends the period before,
// the call at 305 sends the mean of the run-out's last call, 205 to 210.
TEST(VoltsSampler, APendingMeanIsTheSameAsleepOrCalledOn) {
    for (uint32_t still : {201u, 203u}) {
        SCOPED_TRACE("static from " + std::to_string(still));
        std::vector<float> x = vxtest::Noise(400, 9);
        std::fill(x.begin() + still, x.end(), 0.37f);
        std::vector<std::vector<Sent>> runs;
        for (bool honour : {true, false}) {
            SCOPED_TRACE(honour ? "sleep honoured" : "sleep ignored");
            SamplerRig s(5, 1000.0f, honour);
            s.rig.Set("Sampling Method", "All");
            s.rig.Set("Sampling Rate (Hz)", 10.0);  // period 100: sends at 5, 105, 205, 305
            s.rig.host.SetInputCallback("m", "Volts", [x](uint32_t clock, float* out, int32_t n) {
                for (int32_t i = 0; i < n; ++i) out[i] = x[std::min<size_t>(clock + i, 399)];
            });
            VxEvent notice{};
            notice.time_stamp = still;
            notice.type = ET_PIN_UPDATE;
            notice.data1 = ST_STATIC;
            notice.ptr = s.rig.module.Pin(s.rig.module.FindPin("Volts")).info.audio_index;
            s.rig.host.QueueEvent("m", notice);
            s.RunBlocks(100);
            EXPECT_GT(s.SleepRequests(), 0u);
            runs.push_back(s.sent);
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        ASSERT_GE(runs[0].size(), 4u);
        EXPECT_EQ(runs[0].back().clock, 305u);
        EXPECT_EQ(runs[0].back().volts, Expected(x, "All", 205, 210));
        for (size_t k = 0; k < runs[0].size(); ++k) {
            EXPECT_EQ(runs[0][k].clock, runs[1][k].clock) << k;
            EXPECT_EQ(runs[0][k].volts, runs[1][k].volts) << k;
        }
    }
}

// Streaming again while the last call of the old chain is still pending
// continues that chain: one value per period, never two.
TEST(VoltsSampler, RestartWhileACallIsPendingKeepsOneChain) {
    SamplerRig s(5);
    s.rig.Set("Sampling Rate (Hz)", 10.0);  // period 100
    s.rig.Feed("Volts", std::vector<float>(203, 0.1f));  // sends at 5, 105, 203; 205 pending
    s.RunBlocks(50);                                     // run-out ends, sleeps; 305 pending
    s.rig.Feed("Volts", std::vector<float>(1000, 0.2f));
    s.RunBlocks(100);
    EXPECT_EQ(s.Clocks(), (std::vector<uint32_t>{5, 105, 203, 205, 305, 405, 505, 605, 705}));
}

// A "Sampling Method" notice starts the period's sum afresh. Delivered at
// the clock of a periodic call, before it, it leaves All a period without
// samples: the call sends the value it sent last again (no 0/0), and the
// next period is the mean of its own samples.
TEST(VoltsSampler, PeriodWithoutSamplesSendsTheLastValueAgain) {
    const std::vector<float> x = vxtest::Noise(200, 5);
    SamplerRig s(5);
    s.rig.Set("Sampling Method", "End");
    s.rig.Set("Sampling Rate (Hz)", 100.0);  // period 10: calls at 5, 15, 25, ...
    s.rig.Feed("Volts", x);
    s.RunBlocks(1);  // to clock 5, where the call at 15 will be queued
    // Queued now, so that it arrives at 15 before that call; the host writes
    // the stored value into the variable when it delivers the notice.
    vxhost::Instance& m = s.rig.module;
    const int32_t method = m.FindPin("Sampling Method");
    m.Pin(method).value.number = 3.0;  // All
    VxEvent notice{};
    notice.time_stamp = 15;
    notice.type = ET_PIN_UPDATE;
    notice.data1 = ST_CHANGED;
    notice.ptr = m.Pin(method).info.audio_index;
    s.rig.host.QueueEvent("m", notice);
    s.RunBlocks(7);  // to clock 40
    ASSERT_EQ(s.Clocks(), (std::vector<uint32_t>{5, 15, 25, 35}));
    EXPECT_EQ(s.sent[0].volts, Expected(x, "End", 0, 5));
    EXPECT_EQ(s.sent[1].volts, s.sent[0].volts) << "the period 5-15 holds no sample for All";
    EXPECT_EQ(s.sent[2].volts, Expected(x, "All", 15, 25));
    EXPECT_EQ(s.sent[3].volts, Expected(x, "All", 25, 35));
}

// "Sampling Rate (Hz)": at most 500 Hz (above it 100 Hz), at least
// 0.0001 Hz; the period is the sample rate over the rate, truncated, and at
// least one sample.
TEST(VoltsSampler, RateLimitsSetThePeriod) {
    const struct {
        float sample_rate;
        double rate;
        uint32_t period;
    } kCases[] = {
        {1000.0f, 40.0, 25},   {1000.0f, 500.0, 2},   {1000.0f, 500.5, 10},
        {1000.0f, 600.0, 10},  {1000.0f, 30.0, 33},   {1.0f, 0.0001, 10000},
        {1.0f, 0.0, 10000},    {1.0f, -3.0, 10000},   {100.0f, 500.0, 1},
        {44100.0f, 40.0, 1102},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.sample_rate) + " Hz, rate " + std::to_string(c.rate));
        const int32_t block = c.period >= 1000 ? 1000 : 5;
        SamplerRig s(block, c.sample_rate);
        s.rig.Set("Sampling Rate (Hz)", c.rate);
        s.rig.Feed("Volts", std::vector<float>(30000, 0.1f));
        for (int32_t i = 0; i < 30 && s.Sends().size() < 3; ++i) s.rig.host.RunBlock();
        const auto sends = s.Sends();
        ASSERT_GE(sends.size(), 3u);
        EXPECT_EQ(sends[0].clock, uint32_t(block));
        EXPECT_EQ(sends[2].clock - sends[1].clock, c.period);
    }
}

}  // namespace
