// pulse_indexer through our host: identity and pins, the four bound modes on
// hand-worked sequences, negative ranges and steps, reset, the automatic
// quantum, saturation, the first pulse, an integer reference model on random
// pulse trains, independence from the caller's rounding mode, and its
// conversation with the host (a status report for every step).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "control_b_support.h"
#include "module_rig.h"
#include "words.h"

namespace {

using controltest::Report;
using vxtest::ModuleRig;

const char kModule[] = "pulse_indexer.vxm";
enum : int32_t { PULSE_IN = 0, STEP_AMOUNT = 1, START = 2, OUTPUT = 7 };

TEST(PulseIndexer, IdentityAndPinsAsTheHostSeesThem) {
    controltest::ExpectIdentityAndPins(
        kModule, {"pulse_indexer", "pulse_indexer module", "pulse_indexer module V1.6.1"},
        {
            {"Pulse In", DR_IN, DT_FSAMPLE, "0", nullptr},
            {"Step Amount", DR_IN, DT_FSAMPLE, "1", nullptr},
            {"Start", DR_IN, DT_FSAMPLE, "0", nullptr},
            {"End", DR_IN, DT_FSAMPLE, "0", nullptr},
            {"Reset", DR_IN, DT_FSAMPLE, "0", nullptr},
            {"Mode", DR_IN, DT_CHOICE, "0",
             "Continuous,Stop at Bounds,Wrap at Bounds,Reverse at Bounds"},
            {"Off/On", DR_IN, DT_CHOICE, "1", "Off,On"},
            {"Output", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
            {"Resolution", DR_SETTING, DT_CHOICE, "0",
             "<Auto>=0,1,Step Amount=2,0.1=3,0.25=4,0.5=5,2=6,5=7,10=8,25=9,50=10"},
        });
}

// The output for a position in units of 0.00001: the product with the float
// nearest to 0.00001, exact in long double, rounded to double, then to float.
float OutputOf(int64_t units) {
    const long double product = (long double)units * (long double)0.00001f;
    return float(double(product));
}

// Pulses of two samples every `period` samples, the first at `first`.
std::vector<float> Pulses(size_t n, size_t first, size_t period) {
    std::vector<float> out(n, 0.0f);
    for (size_t i = first; i < n; i += period) {
        out[i] = 1.0f;
        if (i + 1 < n) out[i + 1] = 1.0f;
    }
    return out;
}

struct Stepper {
    const char* mode;
    double start, end, step;  // volts
    const char* resolution = "<Auto>";
};

// The output in volts-units right after each of `pulses` pulses (8 samples
// apart, the first at sample 3).
std::vector<float> Sequence(const Stepper& s, size_t pulses) {
    ModuleRig rig(kModule);
    rig.Set("Mode", s.mode);
    rig.Set("Start", s.start);
    rig.Set("End", s.end);
    rig.Set("Step Amount", s.step);
    rig.Set("Resolution", s.resolution);
    const size_t n = 3 + 8 * pulses;
    rig.Feed("Pulse In", Pulses(n, 3, 8));
    rig.Record("Output");
    rig.host.Run(int64_t(n));
    std::vector<float> out;
    for (size_t k = 0; k < pulses; ++k) out.push_back(rig.Out("Output")[3 + 8 * k + 1]);
    return out;
}

std::vector<float> Volts(std::initializer_list<int64_t> units) {
    std::vector<float> out;
    for (int64_t u : units) out.push_back(OutputOf(u));
    return out;
}

TEST(PulseIndexer, TheFourBoundModesOnHandWorkedSequences) {
    const int64_t V = 10000;  // one volt in units
    const struct {
        const char* why;
        Stepper setup;
        std::vector<float> expected;
    } cases[] = {
        {"wrap 0..3 V by 1 V", {"Wrap at Bounds", 0, 3, 1},
         Volts({0, V, 2 * V, 3 * V, 0, V, 2 * V})},
        {"reverse 0..3 V by 1 V", {"Reverse at Bounds", 0, 3, 1},
         Volts({0, V, 2 * V, 3 * V, 2 * V, V, 0, V})},
        {"stop 0..3 V by 1 V", {"Stop at Bounds", 0, 3, 1}, Volts({0, V, 2 * V, 3 * V, 3 * V})},
        {"continuous 0..3 V by 1 V", {"Continuous", 0, 3, 1},
         Volts({0, V, 2 * V, 3 * V, 4 * V, 5 * V})},
        // Start 3 V, End 0: the interval is 0..3 V, upward steps bounded by Start.
        {"negative range, wrap", {"Wrap at Bounds", 3, 0, 1},
         Volts({3 * V, 0, V, 2 * V, 3 * V, 0})},
        {"negative range, reverse", {"Reverse at Bounds", 3, 0, 1},
         Volts({3 * V, 2 * V, V, 0, V, 2 * V, 3 * V, 2 * V})},
        {"negative range, stop", {"Stop at Bounds", 3, 0, 1}, Volts({3 * V, 3 * V})},
        {"negative range, continuous", {"Continuous", 3, 0, 1}, Volts({3 * V, 4 * V})},
        // A negative step walks down from Start and wraps to End.
        {"negative step, wrap", {"Wrap at Bounds", 0, 3, -1},
         Volts({0, 3 * V, 2 * V, V, 0, 3 * V})},
        {"negative step, reverse", {"Reverse at Bounds", 0, 3, -1},
         Volts({0, V, 2 * V, 3 * V, 2 * V})},
        // Wrap lands one quantum past the bound: with a quantum of 0.1 V,
        // 3 V + 1 V lands at 0.9 V, and 2.9 V + 1 V at 0.8 V.
        {"wrap with a 0.1 V quantum", {"Wrap at Bounds", 0, 3, 1, "0.1"},
         Volts({0, V, 2 * V, 3 * V, 9000, 19000, 29000, 8000})},
        // A step larger than the range stays in it: 0..0.3 V by 1 V with a
        // quantum of 0.1 V goes round the 0.4 V cycle, 1 V being 0.2 V more
        // than two rounds.
        {"wrap with a step larger than the range", {"Wrap at Bounds", 0, 0.3, 1, "0.1"},
         Volts({0, 2000, 0, 2000, 0, 2000})},
        {"wrap downward with a step larger than the range", {"Wrap at Bounds", 0, 0.3, -1, "0.1"},
         Volts({0, 2000, 0, 2000, 0})},
        // The smallest step, 1 unit (quantum 1): upward, so End bounds it.
        {"wrap by one unit", {"Wrap at Bounds", 0, 0.0002, 0.0001}, Volts({0, 1, 2, 0, 1})},
        {"stop on a range of one unit", {"Stop at Bounds", 0, 0.0001, 0.0001}, Volts({0, 1, 1})},
        // Down past Start: min(End, -1 + span 1 + quantum 1) = End.
        {"wrap down a range of one unit", {"Wrap at Bounds", 0, 0.0001, -0.0001},
         Volts({0, 1, 0, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Sequence(c.setup, c.expected.size()), c.expected);
    }
}

TEST(PulseIndexer, AutomaticQuantumFollowsTheStepsTrailingZeros) {
    // The first wrap lands the overshoot beyond one quantum past Start (or
    // short of End, stepping down); by hand from the quantum in brackets.
    const struct {
        const char* why;
        Stepper setup;
        std::vector<float> expected;
    } cases[] = {
        // 2500 units [100]: 0, 2500, 5000 > 3750 by 1250: 1150.
        {"0.25 V", {"Wrap at Bounds", 0, 0.375, 0.25}, Volts({0, 2500, 1150})},
        // 12345 [1]: 0, 12345, 24690 > 15000 by 9690: 9689.
        {"1.2345 V", {"Wrap at Bounds", 0, 1.5, 1.2345}, Volts({0, 12345, 9689})},
        // 3000 [1000]: 0, 3000, 6000 > 4500 by 1500: 500.
        {"0.3 V", {"Wrap at Bounds", 0, 0.45, 0.3}, Volts({0, 3000, 500})},
        // -30000 [10000]: 0, -30000 < 0 by 30000: 45000 - 20000.
        {"-3 V", {"Wrap at Bounds", 0, 4.5, -3}, Volts({0, 25000})},
        // 10000 [10000]: the overshoot never passes the quantum.
        {"1 V", {"Wrap at Bounds", 0, 1.5, 1}, Volts({0, 10000, 0})},
        // "Step Amount": the quantum is the step, 2500.
        {"0.25 V as Step Amount", {"Wrap at Bounds", 0, 0.375, 0.25, "Step Amount"},
         Volts({0, 2500, 0})},
        // "25" (250000): lands on Start.
        {"25 V", {"Wrap at Bounds", 0, 0.375, 0.25, "25"}, Volts({0, 2500, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Sequence(c.setup, c.expected.size()), c.expected);
    }
}

TEST(PulseIndexer, EveryResolutionItemWrapsWithItsOwnQuantum) {
    // 0..2q by 3.5q: every step goes past End by more than one quantum, and
    // lands the overshoot beyond it past Start: 3.5q - 2q - q = q/2, then
    // q/2 + 3.5q - 2q - q = q, then 3q/2.
    const struct {
        const char* item;
        int64_t quantum;  // units, as the item's volts say
    } cases[] = {{"1", 10000},  {"0.1", 1000},   {"0.25", 2500},  {"0.5", 5000},
                 {"2", 20000},  {"5", 50000},    {"10", 100000},  {"25", 250000},
                 {"50", 500000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const double q = double(c.quantum) / 10000.0;  // volts
        const Stepper setup{"Wrap at Bounds", 0, 2 * q, 3.5 * q, c.item};
        EXPECT_EQ(Sequence(setup, 4),
                  Volts({0, c.quantum / 2, c.quantum, 3 * c.quantum / 2}));
    }
}

TEST(PulseIndexer, WrapAtTheEdgesOfItsArithmetic) {
    // A step larger than the range, by the definition: take one range plus
    // one quantum off until inside, never below Start. 0..0.3 V by 0.85 V,
    // quantum 0.1 V: 8500 -> 4500 -> 500; 9000 -> 1000; ... 11000 -> 3000
    // (End itself); 11500 -> 7500 -> 3500 -> -500, so Start.
    EXPECT_EQ(Sequence({"Wrap at Bounds", 0, 0.3, 0.85, "0.1"}, 8),
              Volts({0, 500, 1000, 1500, 2000, 2500, 3000, 0}));
    // A range of width 0 holds every step on its one point.
    EXPECT_EQ(Sequence({"Wrap at Bounds", 1, 1, 1.5}, 3), Volts({10000, 10000, 10000}));
    EXPECT_EQ(Sequence({"Wrap at Bounds", 1, 1, -1.5}, 3), Volts({10000, 10000, 10000}));
    // A negative quantum (Resolution "Step Amount" with a step down) shrinks
    // the cycle: 0..0.3 V by -0.2999 V leaves a cycle of 1 unit, and the walk
    // up by range plus quantum (1 unit at a time) from -2999 ends on Start;
    // by -0.3 V there is no cycle at all, and it lands on End.
    EXPECT_EQ(Sequence({"Wrap at Bounds", 0, 0.3, -0.2999, "Step Amount"}, 3), Volts({0, 0, 0}));
    EXPECT_EQ(Sequence({"Wrap at Bounds", 0, 0.3, -0.3, "Step Amount"}, 3),
              Volts({0, 3000, 0}));
    // A NaN bound counts as 0: 0..0.2 V by 0.1 V.
    {
        ModuleRig rig(kModule);
        rig.Set("Mode", "Wrap at Bounds");
        rig.host.SetPinValueUnchecked("m", "Start", std::nan(""));
        rig.Set("End", 0.2);
        rig.Set("Step Amount", 0.1);
        rig.Feed("Pulse In", Pulses(30, 3, 8));  // 3, 11, 19, 27
        rig.Record("Output");
        rig.host.Run(30);
        const auto& out = rig.Out("Output");
        EXPECT_EQ(std::vector<float>({out[4], out[12], out[20], out[28]}),
                  Volts({0, 1000, 2000, 0}));
    }

    // End - Start beyond the int32 range wraps around: Start -1.5e9 units,
    // End 1e9, span 2.5e9 - 2^32 = -1794967296, so End is the low bound and
    // Start the high one. Up by 30000 (quantum 10000): Start + 30000 is past
    // Start, and lands at max(End, new + span - q) = 1000020000. Then down by
    // 40000 (quantum 10000): 999980000 is below End, and lands at
    // min(Start, new - span + q) = 2794957296 - 2^32 = -1500010000.
    ModuleRig rig(kModule);
    rig.Set("Mode", "Wrap at Bounds");
    rig.Set("Start", -150000.0);
    rig.Set("End", 100000.0);
    rig.Set("Step Amount", 3.0);
    rig.Feed("Pulse In", Pulses(30, 3, 8));  // 3, 11, 19, 27
    rig.Record("Output");
    rig.host.Run(16);
    rig.Set("Step Amount", -4.0);
    rig.host.Run(14);
    const auto& out = rig.Out("Output");
    EXPECT_EQ(out[4], OutputOf(-1500000000));
    EXPECT_EQ(out[12], OutputOf(1000020000));
    EXPECT_EQ(out[20], OutputOf(-1500010000));
}

TEST(PulseIndexer, AZeroStepFromBelowTheRangeWrapsUpward) {
    // A new mode puts the position at 0, below 2..9 V. A step of 0 is not
    // upward, so only Start bounds it, and 0 is past it: min(End, 0 + span +
    // q), with the quantum of a zero step 1 unit: 70001. It is then inside.
    ModuleRig rig(kModule);
    rig.Set("Start", 2.0);
    rig.Set("End", 9.0);
    rig.Set("Step Amount", 0.0);
    rig.Feed("Pulse In", Pulses(40, 3, 8));  // 3, 11, 19, 27, 35
    rig.Record("Output");
    rig.host.Run(8);
    rig.Set("Mode", "Wrap at Bounds");
    rig.host.Run(32);
    const auto& out = rig.Out("Output");
    EXPECT_EQ(out[4], OutputOf(20000));
    EXPECT_EQ(out[8], 0.0f);
    EXPECT_EQ(out[12], OutputOf(70001));
    EXPECT_EQ(out[36], OutputOf(70001));
}

TEST(PulseIndexer, ResolutionOutOfItsListKeepsTheQuantum) {
    // A word outside the list (below 0, 11 and more), handed over raw as a
    // host may from a stored patch, leaves the quantum of 0.1 V set before;
    // the word 1 (1 V), in the list, shows the change arriving.
    // Pulses at 3, 11, 19, 27, 35, 43, the word at clock 20: 0, 1, 2, 3 V,
    // then 4 V wraps to 4 - 3 - q and the next pulse adds 1 V.
    const struct {
        int16_t word;
        int64_t wrapped;  // units after the wrap: 40000 - 30000 - quantum
    } cases[] = {{11, 9000}, {-1, 9000}, {32767, 9000}, {-32768, 9000}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ModuleRig rig(kModule);
        rig.Set("Mode", "Wrap at Bounds");
        rig.Set("End", 3.0);
        rig.Set("Resolution", "0.1");
        rig.Feed("Pulse In", Pulses(64, 3, 8));
        rig.Record("Output");
        rig.host.Run(20);
        rig.host.SetPinValueUnchecked("m", "Resolution", c.word);
        rig.host.Run(44);
        ASSERT_EQ(*static_cast<const int16_t*>(rig.host.GetPin("m", "Resolution").info.variable),
                  c.word)
            << "the module's variable never held the word";
        EXPECT_EQ(rig.Out("Output")[28], OutputOf(30000));
        EXPECT_EQ(rig.Out("Output")[36], OutputOf(c.wrapped));
        EXPECT_EQ(rig.Out("Output")[44], OutputOf(c.wrapped + 10000));
    }
}

TEST(PulseIndexer, ResetWinsOverAPulseOnTheSameSampleAndReturnsToStart) {
    ModuleRig rig(kModule);
    rig.Set("Start", 2.0);
    rig.Set("End", 9.0);
    std::vector<float> pulse = Pulses(40, 3, 8);  // 3, 11, 19, 27, 35
    std::vector<float> reset(40, 0.0f);
    reset[19] = 1.0f;  // with the third pulse
    reset[30] = 1.0f;  // alone
    rig.Feed("Pulse In", pulse);
    rig.Feed("Reset", reset);
    rig.Record("Output");
    rig.host.Run(40);
    const auto& out = rig.Out("Output");
    EXPECT_EQ(out[4], OutputOf(20000));
    EXPECT_EQ(out[12], OutputOf(30000));
    EXPECT_EQ(out[19], OutputOf(20000));  // reset, not a step
    EXPECT_EQ(out[28], OutputOf(30000));
    EXPECT_EQ(out[30], OutputOf(20000));
    EXPECT_EQ(out[36], OutputOf(30000));
}

TEST(PulseIndexer, StepAmountSaturatesAndPositionsWrapAround) {
    // 50000.0 (a sample) is limited to 42949.0, whose fixed-point value
    // saturates at 2^31 - 1; two such steps wrap around to -2.
    ModuleRig rig(kModule);
    rig.Set("Step Amount", 500000.0);  // volts: the sample 50000.0
    rig.Feed("Pulse In", Pulses(30, 3, 8));
    rig.Record("Output");
    rig.host.Run(30);
    const auto& out = rig.Out("Output");
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[12], OutputOf(2147483647));
    EXPECT_EQ(out[20], OutputOf(-2));

    // The negative limit: -2^31.
    ModuleRig down(kModule);
    down.Set("Step Amount", -500000.0);
    down.Feed("Pulse In", Pulses(30, 3, 8));
    down.Record("Output");
    down.host.Run(30);
    EXPECT_EQ(down.Out("Output")[12], OutputOf(std::numeric_limits<int32_t>::min()));
}

TEST(PulseIndexer, BeforeTheFirstPulseTheOutputIsZeroAndResetIsIgnored) {
    ModuleRig rig(kModule);
    rig.Set("Start", 2.0);
    rig.Set("End", 9.0);
    std::vector<float> pulse(64, 0.0f);
    pulse[10] = 1.0f;
    pulse[20] = 1.0f;
    std::vector<float> reset(64, 0.0f);
    for (size_t i = 5; i < 64; ++i) reset[i] = 1.0f;  // rises before the first pulse
    rig.Feed("Pulse In", pulse);
    rig.Feed("Reset", reset);
    rig.Record("Output");
    rig.host.Run(64);
    const auto& out = rig.Out("Output");
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(out[10], OutputOf(20000));  // Start, at the edge itself
    EXPECT_EQ(out[20], OutputOf(30000));  // Reset stayed high: no edge after

    // A pulse already high on the first sample is an edge.
    ModuleRig high(kModule);
    high.Set("Start", 2.0);
    high.Feed("Pulse In", std::vector<float>(8, 1.0f));
    high.Record("Output");
    high.host.Run(8);
    EXPECT_EQ(high.Out("Output")[0], OutputOf(20000));
}

TEST(PulseIndexer, TheFirstPulseStepsOverTheRestOfAStretchThatStartsInsideTheBlock) {
    // A status event at 20 cuts the block: the first pulse at 30 falls in the
    // stretch 20..63, at offset 20 + 10; a second pulse at 40 steps again.
    ModuleRig rig(kModule);
    rig.Set("Start", 2.0);
    rig.Set("End", 9.0);
    std::vector<float> pulse(64, 0.0f);
    pulse[30] = 1.0f;
    pulse[40] = 1.0f;
    rig.Feed("Pulse In", pulse);
    rig.Record("Output");
    rig.host.Start();
    rig.host.QueueEvent("m", {20, ET_PIN_UPDATE, ST_STATIC, 0, 3, nullptr});
    rig.host.Run(64);
    const auto& out = rig.Out("Output");
    for (size_t i = 0; i < 30; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    for (size_t i = 30; i < 40; ++i) ASSERT_EQ(out[i], OutputOf(20000)) << i;
    for (size_t i = 40; i < 64; ++i) ASSERT_EQ(out[i], OutputOf(30000)) << i;
}

TEST(PulseIndexer, OpenedAgainItStartsOverAsAfterTheFirstOpen) {
    // A host that restarts its processing opens an instance again, here with
    // the Reverse at Bounds walk heading down and the pulse high on the last
    // sample. The same inputs from the open on give the first run again:
    // the pulse high on the first sample is an edge, which lands on Start,
    // and the walk heads up.
    const size_t n = 200;
    std::vector<float> pulse = Pulses(n, 0, 20);  // edges at 0, 20, ..., 180
    pulse.back() = 1.0f;                          // and 199
    std::vector<float> reset(n, 0.0f);
    reset[63] = 1.0f;
    ModuleRig rig(kModule);
    rig.Set("Mode", "Reverse at Bounds");
    rig.Set("Start", 2.0);
    rig.Set("End", 4.0);
    pulse.insert(pulse.end(), pulse.begin(), pulse.end());
    reset.insert(reset.end(), reset.begin(), reset.end());
    rig.Feed("Pulse In", pulse);
    rig.Feed("Reset", reset);
    rig.Record("Output");
    rig.RunOpenedTwice(int64_t(n));
    const std::vector<float>& out = rig.Out("Output");
    ASSERT_EQ(out.size(), 2 * n);
    // 2, 3, 4, 3 V, Reset to 2 at 63, then 1 would pass Start: back to 3,
    // 4, 3, 2, 3, 4 and, at 199, 3 V on the way down.
    const int64_t volts[] = {2, 3, 4, 3, 3, 4, 3, 2, 3, 4};
    for (size_t k = 0; k < 10; ++k) EXPECT_EQ(out[20 * k + 1], OutputOf(10000 * volts[k])) << k;
    EXPECT_EQ(out[64], OutputOf(20000));
    EXPECT_EQ(out[n - 1], OutputOf(30000));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, out.begin() + n));
}

// ---- Reference model ---------------------------------------------------------

// The stepper written from its definition, in 64-bit integers (the random
// cases below stay far from the 32-bit limits).
struct Reference {
    int mode;
    int64_t start, end, amount, quantum;
    int64_t position = 0;
    int direction = 1;
    bool first = true;
    float prev_pulse = 0.0f, prev_reset = 0.0f;

    // Nearest unit, halves away from zero, of a sample.
    static int64_t Units(float sample) { return std::llround(double(sample) * 100000.0); }

    static int64_t Auto(int64_t amount) {
        if (amount == 0) return 1;
        int64_t q = 1;
        for (int64_t a = amount < 0 ? -amount : amount; a % 10 == 0; a /= 10) q *= 10;
        return q;
    }

    void Pulse() {
        const int64_t step = mode == 3 ? direction * amount : amount;
        const int64_t next = position + step;
        const int64_t lo = std::min(start, end), hi = std::max(start, end);
        const bool up = step > 0;
        if (up ? next <= hi : next >= lo) {
            position = next;
            return;
        }
        switch (mode) {
        case 0:
            position = next;
            break;
        case 2: {
            // Around the range, one quantum past each bound, until inside.
            int64_t p = next;
            if (up) {
                while (p > hi) p = std::max(lo, p - (hi - lo) - quantum);
            } else {
                while (p < lo) p = std::min(hi, p + (hi - lo) + quantum);
            }
            position = p;
            break;
        }
        case 3:
            position -= step;
            direction = -direction;
            break;
        default:
            break;
        }
    }

    // One sample; returns whether the position moved.
    bool Sample(float pulse, float reset) {
        const int64_t before = position;
        const bool pulse_edge = pulse > 0.0f && prev_pulse <= 0.0f;
        if (first) {
            if (pulse_edge) {
                first = false;
                position = start;  // the first edge lands on Start (or resets to it)
            }
        } else if (reset > 0.0f && prev_reset <= 0.0f) {
            position = start;
        } else if (pulse_edge) {
            Pulse();
        }
        if (!first || pulse_edge) prev_reset = reset;
        prev_pulse = pulse;
        return position != before;
    }
};

TEST(PulseIndexer, RandomPulseTrainsFollowTheIntegerReferenceModelAndReportEveryStep) {
    std::mt19937 rng(2024);
    const char* const modes[] = {"Continuous", "Stop at Bounds", "Wrap at Bounds",
                                 "Reverse at Bounds"};
    const int64_t quanta[] = {0, 10000, 0, 1000, 2500, 5000, 20000, 50000, 100000, 250000, 500000};
    for (int trial = 0; trial < 60; ++trial) {
        const int mode = trial % 4;
        const int resolution = int(rng() % 11);
        auto volts = [&](double range) {
            return std::round((double(rng()) / 4294967296.0 * 2.0 - 1.0) * range * 1000.0) / 1000.0;
        };
        const double start = volts(5), end = volts(5);
        double step = volts(3);
        if (trial % 7 == 0) step = -step;
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + modes[mode] + ", resolution " +
                     std::to_string(resolution) + ", " + std::to_string(start) + " .. " +
                     std::to_string(end) + " by " + std::to_string(step));

        const size_t n = 1500;
        std::vector<float> pulse(n), reset(n);
        for (size_t i = 0; i < n; ++i) {
            pulse[i] = rng() % 3 == 0 ? 1.0f : 0.0f;
            reset[i] = rng() % 29 == 0 ? 1.0f : 0.0f;
        }

        ModuleRig rig(kModule);
        rig.Set("Mode", modes[mode]);
        rig.Set("Resolution", double(resolution));
        rig.Set("Start", start);
        rig.Set("End", end);
        rig.Set("Step Amount", step);
        rig.Feed("Pulse In", pulse);
        rig.Feed("Reset", reset);
        rig.Record("Output");
        rig.host.Run(int64_t(n));

        Reference ref;
        ref.mode = mode;
        ref.start = Reference::Units(float(start / 10.0));
        ref.end = Reference::Units(float(end / 10.0));
        ref.amount = Reference::Units(float(step / 10.0));
        ref.quantum = resolution == 0   ? Reference::Auto(ref.amount)
                      : resolution == 2 ? ref.amount
                                        : quanta[resolution];
        std::vector<Report> reports;
        for (size_t i = 0; i < n; ++i) {
            if (ref.Sample(pulse[i], reset[i])) reports.push_back({uint32_t(i), ST_CHANGED});
            ASSERT_EQ(rig.Out("Output")[i], OutputOf(ref.position)) << "sample " << i;
        }
        // Every move is reported at its own clock, and nothing else is.
        EXPECT_EQ(controltest::Reports(rig, OUTPUT), reports);
    }
}

// ---- Floating-point setting ------------------------------------------------------

TEST(PulseIndexer, ResultsAndTheCallersSettingDoNotDependOnItsRoundingMode) {
    // Every audio input fed (so the host itself converts nothing): a pulse
    // train over odd values, with outputs whose product with 0.00001 rounds
    // differently upward.
    const size_t n = 400;
    auto run = [&] {
        ModuleRig rig(kModule);
        rig.Set("Mode", "Reverse at Bounds");
        rig.Feed("Pulse In", Pulses(n, 1, 5));
        rig.Feed("Step Amount", std::vector<float>(n, 0.0123457f));
        rig.Feed("Start", std::vector<float>(n, -0.1370001f));
        rig.Feed("End", std::vector<float>(n, 0.7777777f));
        rig.Feed("Reset", std::vector<float>(n, 0.0f));
        rig.Record("Output");
        rig.host.Run(int64_t(n));
        return rig.Out("Output");
    };
    const std::vector<float> reference = run();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        SCOPED_TRACE(mode);
        std::vector<float> moded;
        controltest::WithRounding(mode, [&] { moded = run(); });
        ASSERT_EQ(moded.size(), reference.size());
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(vxtest::FloatBits(moded[i]), vxtest::FloatBits(reference[i])) << i;

        // Every call leaves the caller's setting as it found it.
        ModuleRig rig(kModule);
        rig.Feed("Pulse In", Pulses(n, 1, 5));
        rig.Feed("Step Amount", std::vector<float>(n, 0.0123457f));
        rig.host.RunBlock();
        controltest::WithRounding(mode, [&] {
            const controltest::FloatSetting caller = controltest::CurrentFloatSetting();
            for (int32_t pin = 0; pin <= 8; ++pin) {
                if (pin == OUTPUT) continue;
                rig.module.Audio().DeliverEventRaw(
                    {rig.host.Clock(), ET_PIN_UPDATE, ST_CHANGED, 0, pin, nullptr},
                    rig.host.Clock());
                ASSERT_EQ(controltest::CurrentFloatSetting(), caller) << "pin " << pin;
            }
            for (int32_t offset : {0, 5, 33}) {
                rig.module.Audio().CallProcess(offset, 13);
                ASSERT_EQ(controltest::CurrentFloatSetting(), caller);
            }
            rig.module.Audio().CallProcess(0, 0);
            ASSERT_EQ(controltest::CurrentFloatSetting(), caller);
        });
    }
}

// ---- Conversation with the host --------------------------------------------------

TEST(PulseIndexer, StatusIdleAndSleep) {
    // Start delivers a status event for every input and setting at clock 0.
    // The output is reported only when its position moves.
    controltest::ExpectProtocol(
        kModule, OUTPUT,
        {
            {"all static: nothing moves, one block, then sleep", [](ModuleRig&) {}, 256, {}, {0}},
            {"pulse static high: its first sample is the first pulse",
             [](ModuleRig& rig) {
                 rig.Set("Start", 2.0);
                 rig.Set("Pulse In", 5.0);
             },
             256, {{0, ST_CHANGED}}, {0}},
            {"pulses stream: every step reported, sleep a block after they stop",
             [](ModuleRig& rig) {
                 rig.Set("Start", 2.0);
                 rig.Set("End", 9.0);
                 rig.Feed("Pulse In", Pulses(100, 10, 40));  // 10, 50, 90
             },
             256, {{10, ST_CHANGED}, {50, ST_CHANGED}, {90, ST_CHANGED}}, {128}},
            {"a step of exactly 0 keeps the full function while pulses stream: no sleep",
             [](ModuleRig& rig) {
                 rig.Feed("Pulse In", Pulses(1000, 10, 40));
                 rig.host.Run(128);
                 rig.Set("Step Amount", 0.0);
             },
             128, {{50, ST_CHANGED}, {90, ST_CHANGED}}, {}},
            {"a step of exactly 0 with pulse and reset static sleeps while Start streams",
             [](ModuleRig& rig) {
                 rig.Feed("Start", std::vector<float>(1000, 0.2f));
                 rig.host.Run(128);
                 rig.Set("Step Amount", 0.0);
             },
             128, {}, {128}},
            {"Reset streaming alone keeps the full function: no sleep",
             [](ModuleRig& rig) {
                 rig.Set("Start", 2.0);
                 rig.Set("Pulse In", 5.0);
                 rig.Feed("Reset", std::vector<float>(1000, 0.0f));
             },
             256, {{0, ST_CHANGED}}, {}},
            {"a new mode sets the position to 0 and reports it",
             [](ModuleRig& rig) {
                 rig.Set("Start", 2.0);
                 rig.Set("Pulse In", 5.0);
                 rig.host.Run(128);
                 rig.Set("Mode", "Wrap at Bounds");
             },
             128, {{0, ST_CHANGED}, {128, ST_CHANGED}}, {0, 128}},
            {"Off: 0 for a block, then sleep, and Off holds while pulses stream",
             [](ModuleRig& rig) {
                 rig.Set("Start", 2.0);
                 rig.Set("End", 9.0);
                 rig.Feed("Pulse In", Pulses(1000, 10, 40));
                 rig.host.Run(128);
                 rig.Set("Off/On", "Off");
                 rig.host.Run(128);
                 rig.Set("Start", 3.0);
             },
             128, {{10, ST_CHANGED}, {50, ST_CHANGED}, {90, ST_CHANGED}, {128, ST_CHANGED}},
             {128, 256}},
        });
}

TEST(PulseIndexer, AStepOfZeroStillHearsTheFirstPulseAndResets) {
    // A step of 0 leaves a stepping position where it is, but the first
    // pulse still puts the output at Start, and a reset edge puts it back
    // there: a module asleep would miss both. Start 2 V, End 9 V.
    std::vector<float> pulses(2000, 0.0f), resets(2000, 0.0f);
    for (size_t i : {100u, 101u, 200u, 201u}) pulses[i] = 1.0f;  // to Start, then 3 V
    for (size_t i : {1200u, 1201u}) resets[i] = 1.0f;
    const struct {
        const char* why;
        bool first_pulse_late;  // no pulse before the step of 0 came
        size_t at;              // where the output must have moved
        float volts;
    } cases[] = {
        {"the first pulse after the step of 0", true, 600, 2.0f},
        {"a reset edge after the step of 0", false, 1210, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ModuleRig rig(kModule);
        rig.Set("Start", 2.0);
        rig.Set("End", 9.0);
        std::vector<float> in = pulses;
        if (c.first_pulse_late) {
            in.assign(2000, 0.0f);
            in[500] = in[501] = 1.0f;
        }
        rig.Feed("Pulse In", in);
        rig.Feed("Reset", resets);
        rig.Record("Output");
        rig.host.Run(300);
        rig.Set("Step Amount", 0.0);  // the last event before the pulses
        rig.host.Run(1700);
        EXPECT_EQ(rig.Out("Output")[c.at], OutputOf(int64_t(c.volts) * 10000));
        EXPECT_TRUE(rig.Requests(HM_SLEEP).empty());
    }
}

TEST(PulseIndexer, OffHoldsTheOutputAtZeroWhateverArrives) {
    ModuleRig rig(kModule);
    rig.Set("Start", 2.0);
    rig.Set("End", 9.0);
    rig.Feed("Pulse In", Pulses(1000, 10, 40));
    rig.Record("Output");
    rig.host.Run(128);
    EXPECT_EQ(rig.Out("Output")[127], OutputOf(40000));
    rig.Set("Off/On", "Off");
    rig.host.Run(64);
    rig.Set("Start", 3.0);  // a notification while Pulse In streams
    rig.host.Run(64);
    const auto& out = rig.Out("Output");
    for (size_t i = 128; i < 256; ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

}  // namespace
