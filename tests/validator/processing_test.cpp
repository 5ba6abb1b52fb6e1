// Processing: every sample rate in blocks of 64, every block size at
// 44100 Hz, each block cut into stretches at random clocks (the rig checks
// every stretch), and the output compared with the same run uncut: where the
// host cuts a block must not change a sample. Then sleep, honoured by the
// host and ignored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "exceptions.h"
#include "pin_changes.h"
#include "rig_inputs.h"
#include "run_rig.h"
#include "target.h"

using namespace validator;

namespace {

const float kRates[] = {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
const int32_t kBlockSizes[] = {1, 2, 37, 64, 256, 1024, 4096};

struct RunSetup {
    float rate;
    int32_t block;
};

std::vector<RunSetup> Setups() {
    std::vector<RunSetup> setups;
    for (float rate : kRates) setups.push_back({rate, 64});
    for (int32_t block : kBlockSizes)
        if (block != 64) setups.push_back({44100.0f, block});
    return setups;
}

std::string Name(const RunSetup& s) {
    return std::to_string(int(s.rate)) + " Hz, blocks of " + std::to_string(s.block);
}

// The same bits (a NaN equals the same NaN), or, with a tolerance above 0,
// both finite and no further apart than it.
bool Close(float a, float b, float tolerance) {
    if (SameBits(std::vector<float>{a}, std::vector<float>{b})) return true;
    return tolerance > 0.0f && std::isfinite(a) && std::isfinite(b) &&
           std::fabs(double(a) - double(b)) <= tolerance;
}

std::string Text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Where two runs' outputs (audio outputs, then the value trace) first lie
// further apart than tolerance; empty when they never do.
std::string FirstDifference(const std::vector<std::vector<float>>& a,
                            const std::vector<std::vector<float>>& b, float tolerance,
                            const char* a_name, const char* b_name) {
    for (size_t o = 0; o < a.size() && o < b.size(); ++o)
        for (size_t i = 0; i < a[o].size() && i < b[o].size(); ++i)
            if (!Close(a[o][i], b[o][i], tolerance))
                return "output " + std::to_string(o) + " sample " + std::to_string(i) + ": " +
                       Text(a[o][i]) + " " + a_name + ", " + Text(b[o][i]) + " " + b_name;
    if (a.size() != b.size()) return "output counts differ";
    for (size_t o = 0; o < a.size(); ++o)
        if (a[o].size() != b[o].size()) return "lengths of output " + std::to_string(o) + " differ";
    return "";
}

std::vector<std::vector<float>> Outputs(const RunSetup& s, double cuts, uint64_t seed) {
    RunConfig config;
    config.sample_rate = s.rate;
    config.block_size = s.block;
    config.cuts_per_block = cuts;
    // Process is called after a request to sleep too: whether a module sleeps
    // may depend on the events queued (the cuts are events), and a sleeper's
    // outputs are whatever the host's buffers held.
    config.honour_sleep = false;
    RunRig rig(TheTarget().path, config, seed);
    // Inputs the module reads once per call hold their value: where the host
    // cuts would decide which of their samples it sees.
    rig.FeedAudioInputs(SeededSamples(seed, Range::Tame), [](const vxhost::PinInfo& pin) {
        return FindException(TheTarget().name, Check::Cuts, pin.name) != nullptr;
    });
    rig.RecordOutputs();
    rig.Run(std::max<int64_t>(8192, 3 * s.block));
    std::vector<std::vector<float>> out = rig.AudioOutputs(0);
    out.push_back(rig.ValueTrace(0));
    return out;
}

}  // namespace

TEST(Processing, EveryRateAndBlockSizeCutAnywhereGivesTheUncutOutput) {
    int32_t runs = 0;
    for (const RunSetup& s : Setups()) {
        const uint64_t seed = DeriveSeed(TheTarget().seed, Name(s));
        const auto cut = Outputs(s, 3.0, seed);
        const auto whole = Outputs(s, 0.0, seed);
        runs += 2;
        if (SameBits(cut, whole)) continue;
        ADD_FAILURE() << Name(s) << ": cutting blocks into stretches changed the output: "
                      << FirstDifference(cut, whole, 0.0f, "cut", "whole") << " (seed "
                      << TheTarget().seed << ")";
    }
    std::printf("validator: processing: %d runs of %zu configurations\n", runs, Setups().size());
}

namespace {

// How far a sleeper's held outputs may lie from those of the same module
// kept running: a filter may sleep once its ring-out has settled below this.
constexpr float kSleepTolerance = 1e-6f;

// What the audio inputs hold while they are static: 0, or a level drawn
// per pin (a held note, a filter's step to a new level).
enum class Held { Zero, Level };

// One run: noise, then every audio input static from clock 1024 to 8192 (long
// enough for any module to ask for sleep), then noise again. The recorded
// outputs, the held stretch included, then the value trace.
std::vector<std::vector<float>> SleepRun(bool honour, Held held, uint64_t seed) {
    RunConfig config;
    config.honour_sleep = honour;
    config.block_size = 64;
    config.cuts_per_block = 0.0;  // the same stretches in both runs
    config.record_transcript = true;
    RunRig rig(TheTarget().path, config, seed);
    const SampleFill noise = SeededSamples(seed, Range::Tame);
    const SampleFill level = SeededSamples(DeriveSeed(seed, "held level"), Range::Tame);
    rig.FeedAudioInputs([noise, level, held](uint32_t clock, int32_t pin, float* buffer,
                                             int32_t frames) {
        if (clock < 1024 || clock >= 8192) return noise(clock, pin, buffer, frames);
        float value = 0.0f;
        if (held == Held::Level) level(1024, pin, &value, 1);
        std::fill(buffer, buffer + frames, value);
    });
    rig.RecordOutputs();
    rig.Run(1024);
    vxhost::Instance& m = rig.Instance(0);
    for (int32_t pin : AudioInputs(m)) SendStatus(rig.Host(), m, pin, ST_STATIC, 1024);
    rig.Run(8192 - 1024);
    for (int32_t pin : AudioInputs(m)) SendStatus(rig.Host(), m, pin, ST_STREAMING, 8192);
    rig.Run(2048);

    // Called for every sample when the requests are ignored; called again
    // after the streaming status when they are honoured.
    int64_t processed = 0, last_call = -1;
    for (const vxhost::TranscriptEntry& e :
         rig.Host().GetTranscript().Select(vxhost::EntryKind::Process, m.Id())) {
        processed += e.frames;
        last_call = e.clock;
    }
    if (!honour) {
        EXPECT_EQ(processed, 8192 + 2048);
    }
    if (!AudioInputs(m).empty()) {
        EXPECT_GE(last_call, 8192) << "not called after the streaming status";
    }
    std::vector<std::vector<float>> outputs = rig.AudioOutputs(0);
    outputs.push_back(rig.ValueTrace(0));
    return outputs;
}

}  // namespace

// A module asks to sleep only when being called would not change what it
// outputs: the same run gives the same outputs, within kSleepTolerance,
// whether the host honours the requests (and holds a sleeper's outputs at
// their last sample) or keeps calling. A module that asked to sleep is woken
// by the status event of one of its inputs and called again.
TEST(Processing, SleepHonouredAndIgnored) {
    const uint64_t seed = DeriveSeed(TheTarget().seed, "sleep");
    for (Held held : {Held::Zero, Held::Level}) {
        SCOPED_TRACE(held == Held::Zero ? "inputs held at 0" : "inputs held at a level");
        std::vector<std::vector<float>> honoured, ignored;
        {
            SCOPED_TRACE("sleep honoured");
            honoured = SleepRun(true, held, seed);
        }
        {
            SCOPED_TRACE("sleep ignored");
            ignored = SleepRun(false, held, seed);
        }
        EXPECT_EQ(FirstDifference(honoured, ignored, kSleepTolerance, "honoured", "ignored"), "")
            << "(seed " << TheTarget().seed << ")";
    }
}
