// The tempo_clock deliverable through our host: identity and pins, the clock
// and impulse sequences against hand-computed phase arithmetic, periods and
// duty over many cycles, BPM, Cycles rounding, Reset, a negative frequency,
// and its status / idle / sleep conversation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "declared_pins.h"
#include "module_rig.h"
#include "sleep_protocol.h"
#include "vx_host/vx_host.h"

namespace {

const char kClock[] = "tempo_clock.vxp";
constexpr uint64_t kCycle = 1ull << 32;

vxtest::ModuleRig Rig(float rate, int32_t block = 64) {
    return vxtest::ModuleRig(kClock, vxtest::RigConfig(rate, block));
}

void RecordBoth(vxtest::ModuleRig& rig) {
    rig.Record("Clock");
    rig.Record("Impulse");
}

// Samples at which an output holds 0.5.
std::vector<size_t> Highs(const std::vector<float>& v) {
    std::vector<size_t> out;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == 0.5f) out.push_back(i);
    return out;
}

// A clock running forwards ten samples a cycle with Cycles 3 V, over its
// first n samples: high for the first half of each cycle, low for the
// second, an impulse at the start of every third cycle.
void ExpectTenSampleCyclesImpulseEveryThird(vxtest::ModuleRig& rig, size_t n) {
    std::vector<float> clock, impulse;
    for (size_t k = 0; k < n; ++k) {
        clock.push_back(k % 10 < 5 ? 0.5f : -0.5f);
        impulse.push_back(k % 30 == 0 ? 0.5f : 0.0f);
    }
    EXPECT_EQ(rig.Out("Clock"), clock);
    EXPECT_EQ(rig.Out("Impulse"), impulse);
}

// A clock running backwards ten samples a cycle with Cycles 1 V, over its
// first n samples: the phase starts at 0 (high), is low for the first half
// of each cycle counted down and high for the second, and every downward
// crossing of 0 (k = 10, 20, ...) fires an impulse, as at the start.
void ExpectBackwardsTenSampleCycles(vxtest::ModuleRig& rig, size_t n) {
    std::vector<float> clock, impulse;
    for (size_t k = 0; k < n; ++k) {
        const size_t j = k % 10;
        clock.push_back(k == 0 || j >= 5 ? 0.5f : -0.5f);
        impulse.push_back(j == 0 ? 0.5f : 0.0f);
    }
    EXPECT_EQ(rig.Out("Clock"), clock);
    EXPECT_EQ(rig.Out("Impulse"), impulse);
}

// Samples at which the clock rises from -0.5 to +0.5.
std::vector<size_t> Rises(const std::vector<float>& v) {
    std::vector<size_t> out;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] == -0.5f && v[i] == 0.5f) out.push_back(i);
    return out;
}

TEST(TempoClock, IdentityAndPinsAsTheHostSeesThem) {
    const vxhost::ModuleDescription d = vxhost::DescribeModule(vxtest::ModulePath(kClock));
    EXPECT_EQ(d.identity.name, "GV-Clock");
    EXPECT_EQ(d.identity.id, "GV-Clock");
    EXPECT_EQ(d.identity.about,
              "Clock v1.3\n\nQuick Help:\nFreq - Frequency of the clock cycle\n"
              "Reset - Resets clock cycle and sends 'Impulse'\n"
              "Cycles - Number of clock cycles between an 'Impulse'\n"
              "Clock - Connect to clock input on a sequencer (0V/5V)\n"
              "Impulse - Single-sample 5V impulse every 'Cycles' cycles");
    EXPECT_EQ(d.identity.sdk_version, 2150);
    vxtest::ExpectPins(d.pins, {
        {"Freq", DR_IN, DT_FSAMPLE, "0", nullptr},
        {"Reset", DR_IN, DT_FSAMPLE, "0", nullptr},
        {"Cycles", DR_IN, DT_FSAMPLE, "16", "32,1,32,1"},
        {"Clock", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
        {"Impulse", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
        {"Mode", DR_IN, DT_CHOICE, "0", "Hz,BPM"},
    });

    // The version is written for every index; only index 0 names the module.
    const VXModuleProperties p = vxtest::ExpectAudioSideOnly(kClock, 2150);
    EXPECT_EQ(p.flags, -1);
}

TEST(TempoClock, ExactClockAndImpulseSequences) {
    // At 48000 Hz the phase factor is float(2^32 / 48000 * 10) = 894784.875.
    // 4800 V (sample 480.0) gives the increment 480 * 894784.875 = 429496740
    // per sample, so phase(k) = k * 429496740 mod 2^32.
    // The phase passes 2^31 at k = 5 (2147483700) and wraps at k = 10 (104),
    // and the 104 it gains per cycle keeps this pattern for thousands of
    // cycles: five samples high, five low. Cycles 3 V (0.3 * 10 + 0.5 = 3.5,
    // truncated to 3): an impulse on the first sample and on every third
    // wrap after it.
    auto rig = Rig(48000.0f, 7);  // blocks of 7 cut the cycles anywhere
    RecordBoth(rig);
    rig.Set("Freq", 4800.0);
    rig.Set("Cycles", 3.0);
    rig.host.Run(70);
    ExpectTenSampleCyclesImpulseEveryThird(rig, 70);
}

TEST(TempoClock, OneVoltAt48kHzFromThePhaseArithmetic) {
    // Freq 1 V (sample 0.1): increment trunc(0.1f * 894784.875) = 89478. The
    // clock falls at the first k with k * 89478 >= 2^31 (24001) and rises at
    // the first wrap (48001); with Cycles 1 V every wrap fires.
    auto rig = Rig(48000.0f, 256);
    RecordBoth(rig);
    rig.Set("Freq", 1.0);
    rig.Set("Cycles", 1.0);
    rig.host.Run(100000);
    const auto& clock = rig.Out("Clock");
    EXPECT_EQ(clock[0], 0.5f);
    EXPECT_EQ(clock[24000], 0.5f);
    EXPECT_EQ(clock[24001], -0.5f);
    EXPECT_EQ(clock[48000], -0.5f);
    EXPECT_EQ(clock[48001], 0.5f);
    // Third wrap: the first k with k * 89478 >= 2 * 2^32.
    const size_t second_wrap = size_t((2 * kCycle + 89477) / 89478);
    EXPECT_EQ(Highs(rig.Out("Impulse")), (std::vector<size_t>{0, 48001, second_wrap}));
}

TEST(TempoClock, MeanPeriodIsTwoToThe32OverTheIncrementWithHalfDuty) {
    // Over many cycles the wraps fall at k = ceil(n 2^32 / inc): the mean
    // period is 2^32 / inc, and the clock is high for half of it.
    const struct {
        float rate;
        double volts;
        uint32_t inc;  // trunc(volts / 10 * float(2^32 / rate * 10)), by hand
    } cases[] = {
        {44100.0f, 100.0, 9739155u},  // 10.0 * float(2^32 / 44100 * 10) = 10 * 973915.5
        {48000.0f, 37.0, 3310704u},   // 3.7f * 894784.875 = 3310704.4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.volts) + " V at " + std::to_string(c.rate));
        auto rig = Rig(c.rate, 256);
        RecordBoth(rig);
        rig.Set("Freq", c.volts);
        const size_t n = 200000;
        rig.host.Run(int64_t(n));
        const auto rises = Rises(rig.Out("Clock"));
        ASSERT_GT(rises.size(), 10u);
        for (size_t w = 0; w < rises.size(); ++w) {
            const uint64_t wraps = w + 1;
            const size_t expected = size_t((wraps * kCycle + c.inc - 1) / c.inc);
            ASSERT_EQ(rises[w], expected) << "wrap " << wraps;
        }
        // High for half of each cycle, to within a sample per cycle.
        size_t high = 0;
        for (size_t i = 0; i < rises.back(); ++i) high += rig.Out("Clock")[i] == 0.5f;
        const double length = double(rises.back());
        EXPECT_NEAR(double(high) / length, 0.5, double(rises.size()) / length);
    }
}

// A clock of 4800 V at 48000 Hz: increment 429496740, ten samples a cycle.
void MakeFast(vxtest::ModuleRig& rig) {
    RecordBoth(rig);
    rig.Set("Freq", 4800.0);
}

TEST(TempoClock, CyclesRoundHalfUpTowardZero) {
    // N = trunc(sample * 10 + 0.5), the low 32 bits kept: with a wrap every
    // ten samples, impulses fall on the first sample and every N-th wrap.
    const struct {
        double volts;
        uint32_t spacing;  // samples between impulses; 0: every sample; ~0: only the first
        const char* why;
    } cases[] = {
        {16.0, 160, "1.6f * 10 + 0.5 = 16.5: 16"},
        {1.5, 20, "0.15f * 10 + 0.5 = 2.00000006: 2"},
        {1.4, 10, "0.14f * 10 + 0.5 = 1.9: 1"},
        {2.5, 30, "0.25 * 10 + 0.5 = 3 exactly"},
        {2.49, 20, "2.99: 2"},
        {0.0, 1, "N = 0: every sample"},
        {-1.4, 1, "-0.9 truncates to 0: every sample"},
        {-1.5, 0, "-1.00000006 truncates to -1: N = 2^32 - 1, only the restart fires"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto rig = Rig(48000.0f);
        MakeFast(rig);
        rig.Set("Cycles", c.volts);
        rig.host.Run(400);
        std::vector<size_t> expected;
        if (c.spacing == 0) {
            expected = {0};
        } else {
            for (size_t k = 0; k < 400; k += c.spacing) expected.push_back(k);
        }
        EXPECT_EQ(Highs(rig.Out("Impulse")), expected);
    }
}

TEST(TempoClock, BpmIsHzOverSixty) {
    // BPM 120 V and Hz 2 V give the same increment at 48000 Hz:
    // trunc(12 * float(2^32 / 48000 * 10 / 60)) = trunc(12 * 14913.0810546875)
    // = 178956 = trunc(0.2f * 894784.875). The first rise is at
    // ceil(2^32 / 178956) = 24001, the second at ceil(2^33 / 178956) = 48001.
    auto bpm = Rig(48000.0f, 256);
    auto hz = Rig(48000.0f, 256);
    RecordBoth(bpm);
    RecordBoth(hz);
    bpm.Set("Mode", "BPM");
    bpm.Set("Freq", 120.0);
    hz.Set("Freq", 2.0);
    bpm.host.Run(60000);
    hz.host.Run(60000);
    EXPECT_EQ(Rises(bpm.Out("Clock")), (std::vector<size_t>{24001, 48001}));
    EXPECT_EQ(bpm.Out("Clock"), hz.Out("Clock"));
    EXPECT_EQ(bpm.Out("Impulse"), hz.Out("Impulse"));
}

TEST(TempoClock, ModeChangeRescalesThePhaseFactorAtOnce) {
    // From ten-sample cycles to sixty times as long: the increment becomes
    // trunc(480 * 14913.0810546875) = 7158278, a cycle of 2^32 / 7158278 =
    // 600.0000xx samples, so wraps come 600 or 601 samples apart.
    auto rig = Rig(48000.0f);
        MakeFast(rig);
    rig.host.Run(128);
    rig.Set("Mode", "BPM");
    rig.host.Run(128 + 6000);
    const auto rises = Rises(rig.Out("Clock"));
    std::vector<size_t> after;
    for (size_t r : rises)
        if (r > 128) after.push_back(r);
    ASSERT_GE(after.size(), 5u);
    for (size_t i = 1; i < after.size(); ++i) {
        const size_t gap = after[i] - after[i - 1];
        EXPECT_TRUE(gap == 600 || gap == 601) << gap;
    }
    EXPECT_EQ(rises.front(), 10u);  // Hz mode before the change
}

TEST(TempoClock, RisingResetRestartsTheCycleWithAnImpulse) {
    // Ten-sample cycles, Cycles 16 V: without a reset the impulses fall at 0,
    // 160, 320. A "Reset" set high at a block start is reported there and
    // restarts: phase 0 (clock high for five samples) and an impulse at once,
    // then every 160 samples from it.
    struct Step {
        uint32_t at;
        double volts;
    };
    const struct {
        const char* name;
        std::vector<Step> resets;
        std::vector<size_t> impulses;
    } cases[] = {
        {"no reset", {}, {0, 160, 320}},
        {"rising at 64", {{64, 5.0}}, {0, 64, 224, 384}},
        {"staying high restarts only once", {{64, 5.0}, {128, 6.0}}, {0, 64, 224, 384}},
        {"falling then rising again", {{64, 5.0}, {128, 0.0}, {192, 5.0}}, {0, 64, 192, 352}},
        {"high before the start: the start is the only restart", {{0, 5.0}}, {0, 160, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = Rig(48000.0f);
        MakeFast(rig);
        rig.Set("Cycles", 16.0);
        uint32_t clock = 0;
        for (const Step& s : c.resets) {
            rig.host.Run(int64_t(s.at - clock));
            rig.Set("Reset", s.volts);
            clock = s.at;
        }
        rig.host.Run(int64_t(400 - clock));
        EXPECT_EQ(Highs(rig.Out("Impulse")), c.impulses);
        // The clock restarts with the impulse: five samples high.
        for (size_t k : c.impulses) {
            if (k + 10 > 400) continue;
            for (size_t j = 0; j < 10; ++j)
                EXPECT_EQ(rig.Out("Clock")[k + j], j < 5 ? 0.5f : -0.5f) << "at " << k + j;
        }
    }
}

// Freq, Cycles and Reset are read at the first sample of each call. A
// streaming Reset is looked at only when some pin notifies, and then against
// its value at the first sample of the last call: a rise inside a call acts
// at the next notification whose last call began low, and goes unseen when
// every later call begins high. Ten-sample cycles, Cycles 16 V, blocks of 64.
TEST(TempoClock, AStreamingResetActsAtANotificationAgainstItsValueAtTheLastCallsStart) {
    const struct {
        const char* name;
        size_t rise;               // Reset goes from 0 to 1.0 here and stays
        int64_t notify;            // a status event of Cycles here, or -1
        std::vector<size_t> impulses;
    } cases[] = {
        {"no notification: unseen", 10, -1, {0, 160, 320}},
        {"low throughout, notified: no restart", 400, 100, {0, 160, 320}},
        {"notified inside the block, last call began low: restart there", 70, 100,
         {0, 100, 260}},
        {"notified at the next block, last call began low", 70, 128, {0, 128, 288}},
        {"notified a block later, last call began high: unseen", 70, 192, {0, 160, 320}},
        {"rising at the block's first sample, notified there", 128, 128, {0, 128, 288}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = Rig(48000.0f);
        MakeFast(rig);
        rig.Set("Cycles", 16.0);
        std::vector<float> reset(400, 0.0f);
        for (size_t k = c.rise; k < reset.size(); ++k) reset[k] = 1.0f;
        rig.Feed("Reset", reset);
        if (c.notify >= 0) {
            rig.host.Start();
            rig.host.QueueEvent("m", {uint32_t(c.notify), ET_PIN_UPDATE, ST_CHANGED, 0, 2, nullptr});
        }
        rig.host.Run(400);
        EXPECT_EQ(Highs(rig.Out("Impulse")), c.impulses);
    }
}

TEST(TempoClock, StreamingFreqAndCyclesCountAtTheFirstSampleOfEachCall) {
    // Freq 4800 V (ten-sample cycles) and Cycles 3 V at the first sample of
    // every call, other values on every other sample: the whole call runs
    // with the first ones, so the output is that of the constant inputs.
    // The host cuts blocks of 7 at clocks 0, 7, 14, ...
    auto rig = Rig(48000.0f, 7);
    RecordBoth(rig);
    std::vector<float> freq(70), cycles(70);
    for (size_t k = 0; k < 70; ++k) {
        const bool first = k % 7 == 0;
        freq[k] = first ? 480.0f : 0.0f;
        cycles[k] = first ? 0.3f : 0.0f;  // Cycles 0 would fire on every sample
    }
    rig.Feed("Freq", freq);
    rig.Feed("Cycles", cycles);
    rig.host.Run(70);
    ExpectTenSampleCyclesImpulseEveryThird(rig, 70);
}

// Exact ties: at 40960 Hz the phase factor is 2^32 / 40960 * 10 = 2^20, so
// Freq 20480 V (sample 2048) steps the phase by exactly 2^31: 0, 2^31, 0, ...
// A phase of exactly 2^31 is the second half of the cycle (low), and
// landing on it is no wrap (the phase is not below the step); landing on 0
// is. With Cycles 1 V every wrap fires: an impulse on every even sample.
TEST(TempoClock, HalfCycleStepsTieAtTheMidpointAndTheWrap) {
    auto rig = Rig(40960.0f);
    RecordBoth(rig);
    rig.Set("Freq", 20480.0);
    rig.Set("Cycles", 1.0);
    rig.host.Run(40);
    std::vector<float> clock, impulse;
    for (size_t k = 0; k < 40; ++k) {
        clock.push_back(k % 2 == 0 ? 0.5f : -0.5f);
        impulse.push_back(k % 2 == 0 ? 0.5f : 0.0f);
    }
    EXPECT_EQ(rig.Out("Clock"), clock);
    EXPECT_EQ(rig.Out("Impulse"), impulse);
}

// A backward step lands exactly one above its own step word (the phase
// came down from 1 through 0): a wrap. At 8001 Hz, Freq sample
// -345.98919677734375 steps the phase down by m = 1857283155, and
// 37 m = 2^32 * 16 - 1, so sample 38 lands on 2^32 - m + 1. Expected from
// the unwrapped phase -k m: high while (-k m mod 2^32) < 2^31, and with
// Cycles 1 V an impulse at the restart and wherever k m / 2^32 passes an
// integer.
TEST(TempoClock, BackwardsLandingOneAboveTheStepWordIsAWrap) {
    constexpr uint64_t m = 1857283155;
    static_assert(37 * m % kCycle == kCycle - 1, "sample 38 lands one above the step word");
    auto rig = Rig(8001.0f);
    RecordBoth(rig);
    constexpr size_t n = 100;
    rig.Feed("Freq", std::vector<float>(n, -345.98919677734375f));
    rig.Feed("Cycles", std::vector<float>(n, 0.1f));
    rig.host.Run(n);
    std::vector<float> clock, impulse;
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t phase = (kCycle - k * m % kCycle) % kCycle;
        clock.push_back(phase < kCycle / 2 ? 0.5f : -0.5f);
        const bool wrap = k == 0 || k * m / kCycle > (k - 1) * m / kCycle;
        impulse.push_back(wrap ? 0.5f : 0.0f);
    }
    EXPECT_EQ(impulse[38], 0.5f);
    EXPECT_EQ(rig.Out("Clock"), clock);
    EXPECT_EQ(rig.Out("Impulse"), impulse);
}

// NaN, infinities and values whose product with the phase factor lies
// beyond the 64-bit range, streamed on Freq or Cycles. A Freq without a
// 64-bit increment moves the phase by 0: the clock stands high and only the
// restart fires. A Cycles without a 64-bit count counts 0, as 0 V does: an
// impulse on every sample, beside the ten-sample clock of Freq 4800 V.
TEST(TempoClock, NotANumberInfinitiesAndHugeValuesOnFreqAndCycles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* why;
        float freq, cycles;  // samples
        bool stands_still;   // else the ten-sample clock, an impulse every sample
    } cases[] = {
        {"Freq NaN", nan, 0.3f, true},
        {"Freq +inf", inf, 0.3f, true},
        {"Freq -inf", -inf, 0.3f, true},
        {"Freq 1e30: beyond 2^63 after the factor", 1e30f, 0.3f, true},
        {"Freq -1e30", -1e30f, 0.3f, true},
        {"Cycles NaN", 480.0f, nan, false},
        {"Cycles +inf", 480.0f, inf, false},
        {"Cycles -inf", 480.0f, -inf, false},
        {"Cycles 1e30", 480.0f, 1e30f, false},
    };
    constexpr size_t n = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto rig = Rig(48000.0f);
        RecordBoth(rig);
        rig.Feed("Freq", std::vector<float>(n, c.freq));
        rig.Feed("Cycles", std::vector<float>(n, c.cycles));
        rig.host.Run(n);
        std::vector<float> clock, impulse;
        for (size_t k = 0; k < n; ++k) {
            if (c.stands_still) {
                clock.push_back(0.5f);
                impulse.push_back(k == 0 ? 0.5f : 0.0f);
            } else {
                clock.push_back(k % 10 < 5 ? 0.5f : -0.5f);
                impulse.push_back(0.5f);
            }
        }
        EXPECT_EQ(rig.Out("Clock"), clock);
        EXPECT_EQ(rig.Out("Impulse"), impulse);
    }
}

TEST(TempoClock, NegativeFrequencyRunsBackwardsAndCountsItsOwnWraps) {
    // -4800 V: the phase steps down by 429496740: phase(k) = -k * 429496740
    // mod 2^32. The clock is high below 2^31: at k = 0 (phase 0), then for
    // k % 10 in 5..9; the phase loses 104 on each cycle, so from k = 10 on
    // k % 10 == 0 is 2^32 - 104 n: low. The phase crosses 0 downwards every ten samples
    // (k = 10, 20, ...); with Cycles 1 V each crossing fires, as a forward
    // clock fires at each upward wrap, and not at almost every sample.
    auto rig = Rig(48000.0f, 64);
    RecordBoth(rig);
    rig.Set("Cycles", 1.0);
    rig.Feed("Freq", std::vector<float>(400, -480.0f));  // streaming: never winds down
    rig.host.Run(300);
    ExpectBackwardsTenSampleCycles(rig, 300);
}

TEST(TempoClock, AStaticNegativeFreqKeepsTheClockRunningBackwards) {
    // A static Freq at or below 0 winds the clock down only where the phase
    // stands still: -4800 V steps it down by 429496740, ten samples a cycle
    // (see NegativeFrequencyRunsBackwards...), Cycles 1 V, so the clock runs
    // on and never asks to sleep (a sleep would freeze it mid-cycle).
    auto rig = Rig(48000.0f, 64);
    RecordBoth(rig);
    rig.Set("Cycles", 1.0);
    rig.Set("Freq", -4800.0);
    rig.host.Run(300);
    ExpectBackwardsTenSampleCycles(rig, 300);
    EXPECT_TRUE(rig.Requests(HM_SLEEP).empty());
}

TEST(TempoClock, StatusIdleAndSleep) {
    using vxtest::ModuleRig;
    using vxtest::NeverSleeps;
    using vxtest::SleepAfter;
    const std::vector<vxtest::ExpectedStatus> streaming = {{"Clock", ST_STREAMING},
                                                           {"Impulse", ST_STREAMING}};
    const std::vector<vxtest::ExpectedStatus> changed = {{"Clock", ST_CHANGED},
                                                         {"Impulse", ST_CHANGED}};
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) * 0.001f;  // starts at 0
    const vxtest::SleepCase cases[] = {
        {"static Freq above 0 streams", 64,
         [](ModuleRig& rig) {
             rig.Set("Freq", 10.0);
             rig.host.Run(640);
         },
         "Freq", 0, streaming, NeverSleeps()},
        {"static Freq 0 runs out a block", 64, [](ModuleRig& rig) { rig.host.Run(640); }, "Freq",
         0, changed, SleepAfter(64)},
        {"static negative Freq runs backwards and streams", 50,
         [](ModuleRig& rig) {
             rig.Set("Freq", -10.0);
             rig.host.Run(500);
         },
         "Freq", 0, streaming, NeverSleeps()},
        {"static negative Freq too slow to move the phase runs out a block", 50,
         [](ModuleRig& rig) {
             rig.Set("Freq", -1e-6);  // 2^32 / 44100 x 1e-6 truncates to 0
             rig.host.Run(500);
         },
         "Freq", 0, changed, SleepAfter(50)},
        {"static Freq 0 with Cycles streaming keeps running", 64,
         [](ModuleRig& rig) {
             rig.Feed("Cycles", std::vector<float>(1000, 0.0f));
             rig.host.Run(640);
         },
         "Mode", 0, streaming, NeverSleeps()},  // the last of the start events
        {"static Freq 0 with Reset streaming keeps running", 64,
         [](ModuleRig& rig) {
             rig.Feed("Reset", std::vector<float>(1000, 0.0f));
             rig.host.Run(640);
         },
         "Mode", 0, streaming, NeverSleeps()},  // the last of the start events
        {"Cycles ending its stream lets a standing clock wind down", 64,
         [](ModuleRig& rig) {
             rig.Feed("Cycles", std::vector<float>(100, 0.0f));
             rig.host.Run(640);
         },
         "Cycles", 100, changed, SleepAfter(64)},
        {"streaming Freq that is 0 at the notification keeps running", 64,
         [ramp](ModuleRig& rig) {
             rig.Feed("Freq", ramp);
             rig.host.Run(640);
         },
         "Freq", 0, streaming, NeverSleeps()},
        {"Freq ending its stream (0 after it) winds down", 64,
         [](ModuleRig& rig) {
             rig.Feed("Freq", std::vector<float>(100, 0.1f));
             rig.host.Run(640);
         },
         "Freq", 100, changed, SleepAfter(64)},
        {"static Freq raised above 0 after winding down streams again", 64,
         [](ModuleRig& rig) {
             rig.host.Run(128);
             rig.Set("Freq", 10.0);
             rig.host.Run(640);
         },
         "Freq", 128, streaming, NeverSleeps()},
        {"a Reset while asleep wakes it for one block", 64,
         [](ModuleRig& rig) {
             rig.host.Run(256);
             rig.Set("Reset", 5.0);
             rig.host.Run(640);
         },
         "Reset", 256, changed, SleepAfter(64)},
    };
    for (const auto& c : cases) vxtest::ExpectSleepProtocol(kClock, c);

    // Open reports both outputs changed once, before any event.
    auto rig = Rig(44100.0f);
    rig.host.Run(64);
    const auto reports = rig.Requests(HM_PIN_STATUS);
    ASSERT_GE(reports.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(reports[i].index, 3 + int32_t(i));
        EXPECT_EQ(reports[i].value, ST_CHANGED);
    }
}

}  // namespace
