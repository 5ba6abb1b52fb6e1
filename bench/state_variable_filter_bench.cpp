// Cost of the state-variable filter's streaming process function per sample,
// at 44100 Hz in blocks of 256, called the way the host calls it. Cases: the
// two pitch scales, each with "Pitch" held (a refresh finds nothing to
// recompute) and with "Pitch" sweeping (every refresh recomputes the cutoff).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "block_bench.h"
#include "noise.h"
#include "vx_host/vx_host.h"

namespace {

using vxbench::kBlock;

std::string ModulePath() { return std::string(VX_MODULE_DIR) + "/state_variable_filter.vxm"; }

// Deterministic full-scale noise, one block of it.
std::vector<float> NoiseBlock() { return vxtest::Noise(kBlock); }

// A pitch ramp across one block, in samples (1.0 = 10 V).
std::vector<float> PitchRamp(float from, float to) {
    std::vector<float> out(kBlock);
    for (int32_t i = 0; i < kBlock; ++i) out[i] = from + (to - from) * float(i) / float(kBlock);
    return out;
}

void Streaming(benchmark::State& state, bool khz, bool sweep) {
    vxhost::Host host(vxbench::BlockConfig());
    vxhost::Instance& svf = host.AddInstance(ModulePath(), "svf");
    host.SetPinValue("svf", "Freq Scale", khz ? "1 Volt/kHz" : "1 Volt/Octave");
    host.SetPinValue("svf", "Resonance", 3.0);

    vxbench::RepeatBlock(host, "svf", "Signal", NoiseBlock());
    if (sweep) {
        // Around 440 Hz on either scale.
        vxbench::RepeatBlock(host, "svf", "Pitch",
                             khz ? PitchRamp(0.02f, 0.08f) : PitchRamp(0.4f, 0.6f));
    } else {
        host.SetPinValue("svf", "Pitch", khz ? 0.44 : 5.0);
    }
    // The first block opens the filter and delivers the status events that
    // select its streaming function; then the buffers hold the inputs.
    host.RunBlock();
    vxbench::TimeBlocks(state, svf);
}

}  // namespace

BENCHMARK_CAPTURE(Streaming, octave_pitch_held, false, false);
BENCHMARK_CAPTURE(Streaming, octave_pitch_sweeping, false, true);
BENCHMARK_CAPTURE(Streaming, khz_pitch_held, true, false);
BENCHMARK_CAPTURE(Streaming, khz_pitch_sweeping, true, true);

BENCHMARK_MAIN();
