// The oscillator's generator state on its own, without a host: the step
// phase's advance and wrap, the step generators' sync reset, the table
// phase's advance, soft and hard sync, and the Pulse Width offset of any
// width. Every expected value is worked out by hand from a rate and pitch
// chosen so that the arithmetic is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "osc_test_support.h"
#include "wave_generator.h"

namespace {

// The residuals a single step of height a at t frames before the current
// frame leaves in an empty ring (the ring itself is checked in
// wave_tables_test.cpp).
std::vector<float> StepOf(float a, float t) {
    osc::StepRing ring;
    ring.InsertStep(a, t);
    std::vector<float> out;
    for (int k = 0; k < osc::StepRing::kSpan; ++k) out.push_back(ring.Take());
    return out;
}

std::vector<float> Pending(osc::StepRing ring) {
    std::vector<float> out;
    for (int k = 0; k < osc::StepRing::kSpan; ++k) out.push_back(ring.Take());
    return out;
}

// ---- Step generators ---------------------------------------------------------

// The phase advances by the increment; a wrap keeps the excess and places
// a step of 1 the excess / increment frames back (0.125 / 0.25 = half a
// frame here); the square's wrap also ends its high part.
TEST(WaveGenerator, StepPhaseWrapPlacesItsStepAtTheCrossing) {
    osc::WaveGenerator g;
    g.blep_increment = 0.25f;
    g.blep_phase = 0.375f;
    g.AdvanceStepPhase(nullptr);
    EXPECT_EQ(g.blep_phase, 0.625f);
    EXPECT_EQ(g.steps.count, 0) << "no wrap, no step";
    g.AdvanceStepPhase(nullptr);
    EXPECT_EQ(g.blep_phase, 0.875f);
    g.AdvanceStepPhase(nullptr);
    EXPECT_EQ(g.blep_phase, 0.125f);
    EXPECT_EQ(Pending(g.steps), StepOf(1.0f, 0.5f));

    osc::WaveGenerator square;
    square.blep_increment = 0.25f;
    square.blep_phase = 0.875f;
    square.threshold_passed = true;
    float level = 1.0f;
    square.AdvanceStepPhase(&level);
    EXPECT_EQ(level, 0.0f);
    EXPECT_FALSE(square.threshold_passed);
    // Without a wrap neither changes.
    square.threshold_passed = true;
    level = 1.0f;
    square.AdvanceStepPhase(&level);
    EXPECT_EQ(level, 1.0f);
    EXPECT_TRUE(square.threshold_passed);
}

// A phase of 64 cycles or more keeps its fraction and wraps once; one that
// is not finite restarts at 0 without a step.
TEST(WaveGenerator, StepPhaseFarOutsideTheCycleEndsInOneWrap) {
    const struct {
        float phase, increment, after;
        int32_t count;
    } cases[] = {
        {99.5f, 0.25f, 0.75f, 31},       // 99.75: fraction 0.75, one wrap
        {INFINITY, 0.25f, 0.0f, 0},
        {NAN, 0.25f, 0.0f, 0},
        {0.5f, INFINITY, 0.0f, 0},
    };
    for (const auto& c : cases) {
        osc::WaveGenerator g;
        g.blep_phase = c.phase;
        g.blep_increment = c.increment;
        g.AdvanceStepPhase(nullptr);
        EXPECT_EQ(g.blep_phase, c.after) << c.phase << " " << c.increment;
        EXPECT_EQ(g.steps.count, c.count) << c.phase << " " << c.increment;
    }
    // Exactly 64 cycles: 64 - 64 + 1, one wrap with its step at 0.
    osc::WaveGenerator tie;
    tie.blep_phase = 63.5f;
    tie.blep_increment = 0.5f;
    tie.AdvanceStepPhase(nullptr);
    EXPECT_EQ(tie.blep_phase, 0.0f);
    EXPECT_EQ(Pending(tie.steps), StepOf(1.0f, 0.0f));
}

// A fall of Sync Phase In from 0.75 to 0.25 is a master step of 0.5 with
// the wrap 0.25 / 0.5 = half a frame back: the slave restarts at half its
// own increment, and its drop from the old phase is placed there. No fall,
// no reset; a fall with a master step of 0 or less restarts at 0.
TEST(WaveGenerator, StepSyncResetRestartsAtTheMastersWrap) {
    const struct {
        float before, s, phase, increment;
        bool reset;
        float after, t;
    } cases[] = {
        {0.75f, 0.25f, 0.625f, 0.5f, true, 0.25f, 0.5f},
        {0.75f, 0.125f, 0.6f, 0.375f, true, 0.125f, 1.0f / 3.0f},  // step 0.375, 1/3 frame
        {0.25f, 0.25f, 0.6f, 0.5f, false, 0.6f, 0.0f},             // equal: no fall
        {0.25f, 0.5f, 0.6f, 0.5f, false, 0.6f, 0.0f},
        {1.5f, 0.25f, 0.6f, 0.5f, true, 0.0f, 0.0f},  // master step -0.25
        {1.25f, 0.25f, 0.6f, 0.5f, true, 0.0f, 0.0f}, // master step 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.s);
        osc::WaveGenerator g;
        g.last_master_phase = c.before;
        g.blep_phase = c.phase;
        g.blep_increment = c.increment;
        g.StepSyncReset(c.s);
        EXPECT_EQ(g.blep_phase, c.after);
        EXPECT_EQ(g.last_master_phase, c.s);
        if (c.reset) {
            EXPECT_EQ(Pending(g.steps), StepOf(c.phase, c.t));
        } else {
            EXPECT_EQ(g.steps.count, 0);
        }
    }
}

// ---- Table generators ----------------------------------------------------------

// At 32768 Hz the 1 Volt/KHz factor is 10000 x 2^16 exactly, so a Pitch
// sample of 0.25 (2.5 kHz) advances 2500 / 32768 of a cycle per frame:
// 163840000 in the accumulator.
constexpr float kRate = 32768.0f;
constexpr int32_t kIncrement = 163840000;

struct TableRig {
    explicit TableRig(int32_t frames)
        : pitch(frames, 0.25f), width(frames, 0.0f), sync_in(frames, 0.0f),
          soft(frames, 0.0f), out(frames), phase(frames), held(dir.Path(), kRate) {
        std::copy(held.increments.begin(), held.increments.end(), g.increments);
        g.Open(kRate);
    }
    osc::FrameBuffers Buffers() {
        return {pitch.data(), width.data(), sync_in.data(), soft.data(), out.data(), phase.data()};
    }
    std::vector<float> pitch, width, sync_in, soft, out, phase;
    osctest::SeededDir dir;
    osctest::HeldTables held;
    osc::WaveGenerator g;
};

float Cycles(int64_t word) { return float(double(word) / 2147483648.0); }

TEST(WaveGenerator, TablePhaseAdvancesWrapsAndSoftSyncs) {
    EXPECT_EQ(osc::WaveGenerator().khz_factor, 0.0f);
    TableRig r(20);
    EXPECT_EQ(r.g.khz_factor, 655360000.0f);
    // Soft Sync rises at frame 16 (and stays high): the phase restarts at
    // Initial Phase 0.25, read there once.
    for (int i = 16; i < 20; ++i) r.soft[i] = 1.0f;
    int reads = 0;
    r.g.RunTable<osc::Wave::Sawtooth, false>(r.Buffers(), 20, false, [&reads] {
        ++reads;
        return 0.25f;
    });
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(r.g.wave_increment, kIncrement);
    for (int n = 0; n < 14; ++n) EXPECT_EQ(r.phase[n], n * 2500 / 32768.0f) << n;
    // 14 x 2500 = 35000 passes 32768: the phase wraps to 2232 / 32768.
    EXPECT_EQ(r.phase[14], 2232 / 32768.0f);
    EXPECT_EQ(r.phase[15], 4732 / 32768.0f);
    EXPECT_EQ(r.phase[16], 0.25f);
    EXPECT_EQ(r.phase[17], (8192 + 2500) / 32768.0f);
    EXPECT_EQ(r.g.blep_phase, 0.25f) << "the soft sync restarts the step phase too";
    EXPECT_EQ(r.g.wave_phase, (8192 + 4 * 2500) * 65536);
}

// A backward Pitch runs the phase downward through 0 on the 1 Volt/KHz
// scale, wrapping within the 31-bit cycle.
TEST(WaveGenerator, TablePhaseRunsBackwardsForANegativeKhzPitch) {
    TableRig r(3);
    for (float& v : r.pitch) v = -0.25f;
    r.g.RunTable<osc::Wave::Ramp, false>(r.Buffers(), 3, false, [] { return 0.0f; });
    EXPECT_EQ(r.g.wave_increment, -kIncrement);
    EXPECT_EQ(r.phase[0], 0.0f);
    EXPECT_EQ(r.phase[1], (32768 - 2500) / 32768.0f);
    EXPECT_EQ(r.phase[2], (32768 - 5000) / 32768.0f);
}

// Hard sync: the master falls from 0.75 to 0.25 at frame 3 (a step of 0.5,
// the wrap half a frame back), so the slave's phase there becomes half its
// increment; Sync Phase Out still shows the phase before the reset.
TEST(WaveGenerator, TableHardSyncRestartsAtTheCoveredPhase) {
    TableRig r(5);
    r.sync_in = {0.25f, 0.5f, 0.75f, 0.25f, 0.5f};
    r.g.RunTable<osc::Wave::Sine, true>(r.Buffers(), 5, false, [] { return 0.0f; });
    EXPECT_EQ(r.phase[2], Cycles(2 * kIncrement));
    EXPECT_EQ(r.phase[3], Cycles(3 * kIncrement)) << "before the reset";
    EXPECT_EQ(r.phase[4], Cycles(kIncrement / 2 + kIncrement));
    EXPECT_EQ(r.g.last_master_phase, 0.5f);

    // A fall with a master step of 0 (1.25 to 0.25) restarts at 0 and
    // keeps the window shape.
    TableRig z(4);
    z.sync_in = {0.25f, 1.25f, 0.25f, 0.5f};
    z.g.RunTable<osc::Wave::Sine, true>(z.Buffers(), 4, false, [] { return 0.0f; });
    EXPECT_EQ(z.phase[2], Cycles(2 * kIncrement));
    EXPECT_EQ(z.phase[3], Cycles(kIncrement));
    EXPECT_EQ(z.g.wave_phase, 2 * kIncrement) << "restarted at 0 exactly";
    EXPECT_EQ(z.g.window_row, 0);
}

// Open starts from window shape 0 whatever the last wrap chose.
TEST(WaveGenerator, OpenStartsFromTheFirstWindowShape) {
    osc::WaveGenerator g;
    g.window_row = 3 * osc::kRowSize;
    g.Open(44100.0f);
    EXPECT_EQ(g.window_row, 0);
}

// A new Pitch sample inside a call takes effect at its frame (0.5 at 32768
// Hz on the 1 Volt/KHz scale is twice the increment); Pulse Width is read
// at the call's first frame only.
TEST(WaveGenerator, TablePitchTakesEffectAtItsFrameAndWidthAtTheNextCall) {
    TableRig r(6);
    r.pitch = {0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f};
    r.g.RunTable<osc::Wave::Ramp, false>(r.Buffers(), 6, false, [] { return 0.0f; });
    EXPECT_EQ(r.phase[3], 7500 / 32768.0f);
    EXPECT_EQ(r.phase[4], 12500 / 32768.0f);
    EXPECT_EQ(r.phase[5], 17500 / 32768.0f);

    TableRig changed(8), constant(8);
    for (int i = 1; i < 8; ++i) changed.width[i] = 0.5f;
    changed.g.RunTable<osc::Wave::Square, false>(changed.Buffers(), 8, false, [] { return 0.0f; });
    constant.g.RunTable<osc::Wave::Square, false>(constant.Buffers(), 8, false, [] { return 0.0f; });
    EXPECT_EQ(changed.out, constant.out);
}

// Saw minBLEP before its first wrap: the phase, centred and lowered by
// 0.07 x 32 x frequency / rate (0.1708984375 at 2500 Hz, 0.341796875 at
// 5000 Hz, rate 32768), the frequency following the Pitch sample at its
// frame.
TEST(WaveGenerator, SawMinBlepIsLoweredInProportionToItsFrequency) {
    TableRig r(8);
    r.pitch = {0.25f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f};
    r.g.RunSawMinBlep(r.Buffers(), 8, false);
    const float phases[8] = {0, 2500, 5000, 7500, 10000, 15000, 20000, 25000};
    for (int i = 0; i < 8; ++i) {
        const double lowering = i < 4 ? 0.1708984375 : 0.341796875;
        EXPECT_EQ(r.phase[i], phases[i] / 32768.0f) << i;
        EXPECT_NEAR(r.out[i], phases[i] / 32768.0 - 0.5 - lowering, 1e-6) << i;
    }
    EXPECT_EQ(r.g.steps.count, 0) << "no wrap yet";
}

// Sqr minBlep rises in its first cycle already: at 2500 / 32768 cycles per
// frame the phase passes the threshold 0.5 at frame 7 (17500 / 32768), the
// crossing (17500 - 16384) / 2500 frames back.
TEST(WaveGenerator, SqrMinBlepRisesInItsFirstCycle) {
    TableRig r(8);
    r.g.RunSquareMinBlep(r.Buffers(), 8, false);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(r.out[i], -0.5f) << i;
    const float residual = StepOf(-1.0f, 1116.0f / 2500.0f)[0];
    EXPECT_EQ(r.out[7], float((1.0f + residual) - 0.5));
    EXPECT_TRUE(r.g.threshold_passed);
}

// BPF Noise retunes at a new Pitch sample: its coefficients are then those
// of a generator that only ever heard the new one.
TEST(WaveGenerator, BpfNoiseRetunesAtANewPitch) {
    TableRig changed(6), fresh(1);
    changed.pitch = {0.05f, 0.05f, 0.05f, 0.1f, 0.1f, 0.1f};
    fresh.pitch = {0.1f};
    changed.g.RunBpfNoise(changed.Buffers(), 6, false);
    fresh.g.RunBpfNoise(fresh.Buffers(), 1, false);
    EXPECT_EQ(changed.g.bpf.b0, fresh.g.bpf.b0);
    EXPECT_EQ(changed.g.bpf.a1, fresh.g.bpf.a1);
    EXPECT_EQ(changed.g.bpf.a2, fresh.g.bpf.a2);
}

// A count of 0 or less changes nothing.
TEST(WaveGenerator, TableRunWithoutFramesChangesNothing) {
    for (int32_t count : {0, -1}) {
        TableRig r(1);
        r.g.wave_phase = 12345;
        r.g.RunTable<osc::Wave::Square, false>(r.Buffers(), count, false, [] { return 0.5f; });
        EXPECT_EQ(r.g.wave_phase, 12345);
        EXPECT_FALSE(r.g.pitch_valid);
    }
}

// ---- Calls of any length ---------------------------------------------------------

// The host may cut a block anywhere, so a generator without per-call reads
// must give the same bits in one call as frame by frame. The inputs change
// at frames inside and at the edges of groups of four: new pitches, a NaN
// pitch, Soft Sync rises (also after a NaN), Sync Phase In falls.
struct Inputs {
    std::vector<float> pitch, width, sync_in, soft;
};

Inputs ChangingInputs(float base) {
    constexpr int32_t kFrames = 96;
    Inputs in{std::vector<float>(kFrames, base), std::vector<float>(kFrames, 0.0f),
              std::vector<float>(kFrames), std::vector<float>(kFrames, 0.0f)};
    for (int32_t i = 10; i < 22; ++i) in.pitch[i] = base * 1.5f;
    in.pitch[22] = NAN;
    for (int32_t i = 23; i < 41; ++i) in.pitch[i] = base * 1.5f;
    for (int32_t i = 41; i < 60; ++i) in.pitch[i] = -base;
    in.pitch[63] = base * 0.5f;
    for (int32_t i : {13, 14, 15, 30, 31, 46, 47, 64, 65, 66, 67}) in.soft[i] = 1.0f;
    in.soft[45] = NAN;
    for (int32_t i = 0; i < kFrames; ++i) {
        in.sync_in[i] = float(i % 17) / 17.0f;  // falls at 17, 34, 51, ...
        in.width[i] = float(i % 7) / 7.0f - 0.4f;
    }
    in.sync_in[55] = NAN;
    return in;
}

// Steady inputs, and a low threshold (Pulse Width -0.9), so that the
// square's rise comes a few frames after its wrap, while the wrap's
// residuals are still being read.
Inputs SteadyInputs(float base) {
    constexpr int32_t kFrames = 200;
    return {std::vector<float>(kFrames, base), std::vector<float>(kFrames, -0.9f),
            std::vector<float>(kFrames, 0.0f), std::vector<float>(kFrames, 0.0f)};
}

template <class Run>
void ExpectSameInOneCallAsFrameByFrame(bool octave, const Inputs& in, Run run) {
    const int32_t n = int32_t(in.pitch.size());
    TableRig whole(n), single(n);
    whole.pitch = single.pitch = in.pitch;
    whole.width = single.width = in.width;
    whole.sync_in = single.sync_in = in.sync_in;
    whole.soft = single.soft = in.soft;
    run(whole.g, whole.Buffers(), n, octave);
    for (int32_t i = 0; i < n; ++i) {
        osc::FrameBuffers b = single.Buffers();
        b = {b.pitch + i, b.pulse_width + i, b.sync_in + i, b.soft_sync + i, b.output + i,
             b.sync_out + i};
        run(single.g, b, 1, octave);
    }
    for (int32_t i = 0; i < n; ++i) {
        // Bits, so that NaN outputs compare too.
        EXPECT_EQ(std::memcmp(&whole.out[i], &single.out[i], 4), 0) << "output " << i;
        EXPECT_EQ(std::memcmp(&whole.phase[i], &single.phase[i], 4), 0) << "phase " << i;
    }
    EXPECT_EQ(whole.g.wave_phase, single.g.wave_phase);
    EXPECT_EQ(std::memcmp(&whole.g.blep_phase, &single.g.blep_phase, 4), 0);
    EXPECT_EQ(whole.g.steps.count, single.g.steps.count);
}

template <class Run>
void ExpectSameInOneCallAsFrameByFrame(bool octave, float base, Run run) {
    ExpectSameInOneCallAsFrameByFrame(octave, ChangingInputs(base), run);
    ExpectSameInOneCallAsFrameByFrame(octave, SteadyInputs(base), run);
}


template <osc::Wave W>
void TableRun(osc::WaveGenerator& g, const osc::FrameBuffers& b, int32_t n, bool octave) {
    g.RunTable<W, false>(b, n, octave, [] { return 0.25f; });
}

TEST(WaveGenerator, OneCallGivesTheBitsOfFrameByFrameCalls) {
    for (bool octave : {false, true}) {
        SCOPED_TRACE(octave ? "1 Volt/Octave" : "1 Volt/KHz");
        const float base = octave ? 0.5f : 0.05f;
        ExpectSameInOneCallAsFrameByFrame(octave, base, TableRun<osc::Wave::Sine>);
        ExpectSameInOneCallAsFrameByFrame(octave, base, TableRun<osc::Wave::Sawtooth>);
        ExpectSameInOneCallAsFrameByFrame(octave, base, TableRun<osc::Wave::Ramp>);
        ExpectSameInOneCallAsFrameByFrame(octave, base, TableRun<osc::Wave::Triangle>);
        ExpectSameInOneCallAsFrameByFrame(octave, base, TableRun<osc::Wave::VintageSaw>);
        ExpectSameInOneCallAsFrameByFrame(octave, base, TableRun<osc::Wave::Parabola>);
        ExpectSameInOneCallAsFrameByFrame(octave, base, TableRun<osc::Wave::SawSquare>);
        if (octave) {
            // The highest note reads the last row of each table, and the
            // sample past it.
            ExpectSameInOneCallAsFrameByFrame(octave, 0.99f, TableRun<osc::Wave::Sawtooth>);
            ExpectSameInOneCallAsFrameByFrame(octave, 0.99f, TableRun<osc::Wave::Triangle>);
        }
        ExpectSameInOneCallAsFrameByFrame(
            octave, base, [](osc::WaveGenerator& g, const osc::FrameBuffers& b, int32_t n, bool o) {
                g.RunSawMinBlep(b, n, o);
            });
        ExpectSameInOneCallAsFrameByFrame(
            octave, base, [](osc::WaveGenerator& g, const osc::FrameBuffers& b, int32_t n, bool o) {
                g.RunSquareMinBlep(b, n, o);
            });
    }
}

// A quarter cycle per frame (8192 Hz at 32768 Hz, 1 Volt/KHz): the advance
// reaches 1 exactly, which is a wrap, in the steady frames as in single
// ones, also while no residual is pending (before the first wrap).
TEST(WaveGenerator, StepPhaseReachingOneExactlyWrapsInSteadyFrames) {
    const float kQuarterCycle = 0.8192f;
    TableRig r(8);
    std::fill(r.pitch.begin(), r.pitch.end(), kQuarterCycle);
    r.g.RunSawMinBlep(r.Buffers(), 8, false);
    const float phases[8] = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.phase[i], phases[i]) << i;

    ExpectSameInOneCallAsFrameByFrame(
        false, SteadyInputs(kQuarterCycle),
        [](osc::WaveGenerator& g, const osc::FrameBuffers& b, int32_t n, bool o) {
            g.RunSawMinBlep(b, n, o);
        });
    ExpectSameInOneCallAsFrameByFrame(
        false, SteadyInputs(kQuarterCycle),
        [](osc::WaveGenerator& g, const osc::FrameBuffers& b, int32_t n, bool o) {
            g.RunSquareMinBlep(b, n, o);
        });
    // A Pulse Width that stands still but for the last three frames of a
    // steady run (frames 1 to 199: 49 groups of four, then three one by
    // one) moves the threshold there.
    Inputs late = SteadyInputs(kQuarterCycle);
    late.width[197] = late.width[198] = late.width[199] = 0.9f;
    ExpectSameInOneCallAsFrameByFrame(
        false, late, [](osc::WaveGenerator& g, const osc::FrameBuffers& b, int32_t n, bool o) {
            g.RunSquareMinBlep(b, n, o);
        });
}

// Sqr minBlep runs its steady frames four at a time and each frame that
// rises, wraps or has new inputs the full way; one frame per call takes
// the full way every time. So, for inputs that put those frames at every
// place in a group, at the first and last frames of calls, and with
// residuals pending across call ends, the whole block in one call and in
// calls of uneven lengths must give the bits and the state of one frame
// per call. The step phase climbs 0.0031 x 10000 / 32768 (about a 106th),
// 0.00937 (a 35th) or 0.0413 (an 8th) of a cycle per frame, or exactly a
// 32nd at 0.1024 (the highest pitch run in groups) and a quarter at 0.8192
// (frame by frame), where the advance reaches 1 itself.
struct SquareRun {
    std::vector<float> out, phase;
    osc::WaveGenerator state;
};

SquareRun RunSquareInCalls(const Inputs& in, const std::vector<int32_t>& calls, float rate) {
    const int32_t n = int32_t(in.pitch.size());
    TableRig r(n);
    r.g.Open(rate);
    r.pitch = in.pitch;
    r.width = in.width;
    r.sync_in = in.sync_in;
    for (int32_t i = 0, c = 0; i < n; c = (c + 1) % int32_t(calls.size())) {
        const int32_t length = std::min(calls[c], n - i);
        osc::FrameBuffers b = r.Buffers();
        b = {b.pitch + i, b.pulse_width + i, b.sync_in + i, b.soft_sync + i, b.output + i,
             b.sync_out + i};
        r.g.RunSquareMinBlep(b, length, false);
        i += length;
    }
    return {r.out, r.phase, r.g};
}

void ExpectSquareSameInAnyCalls(const Inputs& in, float rate = kRate) {
    const int32_t n = int32_t(in.pitch.size());
    const SquareRun single = RunSquareInCalls(in, {1}, rate);
    for (const auto& calls : std::vector<std::vector<int32_t>>{{n}, {5, 3, 11, 4, 7, 1, 9, 2, 6}}) {
        SCOPED_TRACE(calls.size() == 1 ? "one call" : "uneven calls");
        const SquareRun r = RunSquareInCalls(in, calls, rate);
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(std::memcmp(&r.out[i], &single.out[i], 4), 0)
                << "output " << i << ": " << r.out[i] << " against " << single.out[i];
            ASSERT_EQ(std::memcmp(&r.phase[i], &single.phase[i], 4), 0)
                << "phase " << i << ": " << r.phase[i] << " against " << single.phase[i];
        }
        const osc::WaveGenerator& a = r.state;
        const osc::WaveGenerator& b = single.state;
        EXPECT_EQ(std::memcmp(&a.blep_phase, &b.blep_phase, 4), 0);
        EXPECT_EQ(std::memcmp(&a.last_master_phase, &b.last_master_phase, 4), 0);
        EXPECT_EQ(a.threshold_passed, b.threshold_passed);
        EXPECT_EQ(a.steps.index, b.steps.index);
        EXPECT_EQ(a.steps.count, b.steps.count);
        EXPECT_EQ(std::memcmp(a.steps.ring, b.steps.ring, sizeof a.steps.ring), 0);
    }
}

Inputs SquareInputs(float pitch, float width) {
    constexpr int32_t kFrames = 300;
    return {std::vector<float>(kFrames, pitch), std::vector<float>(kFrames, width),
            std::vector<float>(kFrames, 0.0f), std::vector<float>(kFrames, 0.0f)};
}

TEST(WaveGenerator, SqrMinBlepGivesTheSameBitsInAnyCalls) {
    // Steady inputs: thresholds (1 + w) / 2 of 0.05, 0.6, 0.97 (also
    // held there from 3), 0 and -1 (high whenever the phase is above -1).
    for (float pitch : {0.0031f, 0.00937f, 0.0413f, 0.1024f, 0.8192f}) {
        for (float width : {-0.9f, 0.2f, 0.94f, 3.0f, -1.0f, -3.0f}) {
            SCOPED_TRACE(testing::Message() << "pitch " << pitch << ", width " << width);
            ExpectSquareSameInAnyCalls(SquareInputs(pitch, width));
        }
    }
    const struct {
        const char* name;
        void (*change)(Inputs&);
    } cases[] = {
        {"width steps after some groups",
         [](Inputs& in) { std::fill(in.width.begin() + 50, in.width.end(), -0.5f); }},
        {"width steps in the first group",
         [](Inputs& in) { std::fill(in.width.begin() + 2, in.width.end(), 0.7f); }},
        {"width moves every frame",
         [](Inputs& in) {
             for (size_t i = 0; i < in.width.size(); ++i) in.width[i] = 0.5f * std::sin(i / 7.0f);
         }},
        {"width moves from frame 40 on",
         [](Inputs& in) {
             for (size_t i = 40; i < in.width.size(); ++i) in.width[i] = 0.01f * float(i % 9);
         }},
        {"width moves every frame, the master falls every 37",
         [](Inputs& in) {
             for (size_t i = 0; i < in.width.size(); ++i) {
                 in.width[i] = 0.5f * std::sin(i / 7.0f);
                 in.sync_in[i] = (float(i % 37) + 0.5f) / 37.0f;
             }
         }},
        {"one NaN width", [](Inputs& in) { in.width[77] = NAN; }},
        {"NaN width", [](Inputs& in) { std::fill(in.width.begin(), in.width.end(), NAN); }},
        {"infinite width",
         [](Inputs& in) { std::fill(in.width.begin(), in.width.end(), INFINITY); }},
        {"minus infinite width",
         [](Inputs& in) { std::fill(in.width.begin(), in.width.end(), -INFINITY); }},
        {"pitch NaN, new, then 0 (no advance)",
         [](Inputs& in) {
             in.pitch[40] = NAN;
             std::fill(in.pitch.begin() + 90, in.pitch.end(), 0.02f);
             std::fill(in.pitch.begin() + 120, in.pitch.begin() + 161, 0.0f);
         }},
        {"infinite pitch", [](Inputs& in) { in.pitch[33] = INFINITY; }},
        {"master falls every 37 frames",
         [](Inputs& in) {
             for (size_t i = 0; i < in.sync_in.size(); ++i) in.sync_in[i] = float(i % 37) / 37.0f;
         }},
        {"master falls at the first and last frame of groups",
         [](Inputs& in) {
             for (size_t i = 0; i < in.sync_in.size(); ++i) in.sync_in[i] = float(i % 8) / 8.0f;
             in.sync_in[100] = NAN;
         }},
        {"master restarts the phase far below -1",
         [](Inputs& in) {
             in.sync_in[100] = 0.49999f;
             std::fill(in.sync_in.begin() + 101, in.sync_in.end(), -0.5f);
         }},
        {"master restarts the phase a little below 0, under a negative threshold",
         [](Inputs& in) {
             std::fill(in.width.begin(), in.width.end(), -1.2f);
             in.sync_in[100] = 0.4f;
             std::fill(in.sync_in.begin() + 101, in.sync_in.end(), -0.5f);
         }},
    };
    for (const auto& c : cases) {
        for (float pitch : {0.00937f, 0.0413f}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pitch " << pitch);
            Inputs in = SquareInputs(pitch, 0.2f);
            c.change(in);
            ExpectSquareSameInAnyCalls(in);
        }
    }
    // At a rate of 1e-30 Hz the increment is near 1e32 cycles: a restart
    // 1.7e7 frames before the master's wrap overflows to minus infinity,
    // which the frame's own advance starts again at 0.
    Inputs in = SquareInputs(0.00937f, 0.2f);
    in.sync_in[100] = 0.49999997f;
    std::fill(in.sync_in.begin() + 101, in.sync_in.end(), -0.5f);
    ExpectSquareSameInAnyCalls(in, 1e-30f);
}

// The scans that find the next frame with pitch, soft-sync or sync work,
// over runs of 7, 12 and 23 frames after the first (groups of eight, of
// four, and frames one by one; the last groups overlap the ones before),
// each with one change at every frame in turn. A NaN pitch never matches;
// a Soft Sync rise needs the frame before at or below 0 (NaN is not).
TEST(WaveGenerator, ScansStopAtTheFirstFrameWithWork) {
    const float kPitch = 0.3f;
    for (int32_t n : {8, 13, 24}) {
        for (int32_t at = 1; at < n; ++at) {
            SCOPED_TRACE(::testing::Message() << n << " frames, work at " << at);
            std::vector<float> pitch(n, kPitch), level(n, 0.0f), ramp(n);
            for (int32_t i = 0; i < n; ++i) ramp[i] = 0.01f * float(i);
            EXPECT_EQ(osc::TableSteadyEnd(pitch.data(), level.data(), 1, n, kPitch), n);
            pitch[at] = NAN;
            EXPECT_EQ(osc::TableSteadyEnd(pitch.data(), level.data(), 1, n, kPitch), at);
            EXPECT_EQ(osc::StepSteadyEnd(pitch.data(), ramp.data(), 1, n, kPitch),
                      at);
            pitch[at] = kPitch;
            level[at] = 1.0f;  // a rise from 0
            EXPECT_EQ(osc::TableSteadyEnd(pitch.data(), level.data(), 1, n, kPitch), at);
            level[at - 1] = NAN;  // no rise after a NaN
            EXPECT_EQ(osc::TableSteadyEnd(pitch.data(), level.data(), 1, n, kPitch), n);
            // A fall of the master's phase below the frame before (not below
            // the one before that).
            ramp[at] = 0.01f * float(at - 1) - 0.005f;
            EXPECT_EQ(osc::StepSteadyEnd(pitch.data(), ramp.data(), 1, n, kPitch),
                      at);
        }
    }
}

// A reset to an Initial Phase of -0 starts the step phase at +0 (Sync
// Phase Out shows its bits).
TEST(WaveGenerator, ResetToMinusZeroStartsAtPlusZero) {
    osc::WaveGenerator g;
    g.ResetPhase(-0.0f);
    EXPECT_FALSE(std::signbit(g.blep_phase));
    EXPECT_EQ(g.wave_phase, 0);
}

// ---- Pulse Width offset --------------------------------------------------------

// The second read's distance: half a cycle moved by the lower-rounded
// single(w x 0.49 x 2^31), folded modulo 2^31 for any width. Worked out by
// hand: single(3 x 1052266987.52) = 3156801024 (floats there are 256
// apart), 3156801024 - 2^31 - 2^30 = -64424448, modulo 2^31 2083059200;
// -0.5 gives single(-526133493.76) = -526133504; 1e-9 gives 1.052..., whose
// floor is 1. Beyond 2^54 every float is a multiple of 2^31, and NaN and
// infinities give no shift: half a cycle.
TEST(WaveGenerator, PulseOffsetFoldsAnyWidthAroundTheCycle) {
    const struct {
        float w;
        uint32_t offset;
    } cases[] = {
        {0.0f, 1073741824u},
        {1e-9f, 1073741825u},
        {-0.5f, 547608320u},   // (-526133504 - 2^30) + 2^31
        {3.0f, 2083059200u},
        {-3.0f, 64424448u},    // -3156801024 + 2^32 - 2^30
        {1e10f, 1073741824u},
        {NAN, 1073741824u},
        {INFINITY, 1073741824u},
        {-INFINITY, 1073741824u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(osc::PulseOffset(c.w, osc::kOffsetScale), c.offset) << c.w;
    }
}

}  // namespace
