// Cost of the ladder filter per sample, at 44100 Hz in blocks of 256, called
// the way the host calls it: every mode, mono and stereo, with "f" held (a
// refresh finds nothing to recompute) and with "f" moving at audio rate
// (every sample recomputes the cutoff; "update" is 1 in both). Beside them
// the floor a chain can reach: its one serial dependency chain per sample
// alone, and the coefficient refresh of the moving rows without the step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "block_bench.h"
#include "ladder_math.h"
#include "noise.h"
#include "vx_host/vx_host.h"

namespace {

using vxbench::kBlock;

std::string ModulePath() { return std::string(VX_MODULE_DIR) + "/ladder_filter.vxm"; }

void Feed(vxhost::Host& host, const char* pin, std::vector<float> block) {
    vxbench::RepeatBlock(host, "ladder", pin, std::move(block));
}

// The audio-rate "f" block: 220 Hz to 880 Hz across the block, so that every
// sample differs from the one before, also across the block boundary.
std::vector<float> MovingCutoff() {
    std::vector<float> f(kBlock);
    for (int32_t i = 0; i < kBlock; ++i) f[i] = 0.4f + 0.2f * float(i) / float(kBlock);
    return f;
}

// Arguments: mode (0-9), stereo (0/1), audio-rate cutoff (0/1).
void Ladder(benchmark::State& state) {
    vxhost::Host host(vxbench::BlockConfig());
    vxhost::Instance& ladder = host.AddInstance(ModulePath(), "ladder");
    host.SetPinValue("ladder", "mode", double(state.range(0)));
    host.SetPinValue("ladder", "stereo", double(state.range(1)));
    host.SetPinValue("ladder", "update", 1.0);
    Feed(host, "in l", vxtest::Noise(kBlock, 1));
    Feed(host, "in r", vxtest::Noise(kBlock, 2));
    if (state.range(2) != 0) Feed(host, "f", MovingCutoff());
    // The first block opens the filter and selects mono or stereo.
    host.RunBlock();
    vxbench::TimeBlocks(state, ladder);
}

// The one serial chain of a ladder step, everything independent of it
// removed, with the step's operations and roundings: a state gives its
// stage gain and G, the feedback factors F3 to F0 follow one from the
// other, the feedback solve gives y3, then u and the three stages, and the
// last state takes its update. The four stage gains and G denominators of
// the other states, the other three state updates, the sum terms that are
// ready before F0 and the mode mix run beside this chain in the filter.
void ChainFloor(benchmark::State& state) {
    using D = double;
    const std::vector<float> x = vxtest::Noise(kBlock, 1);
    const float g = 0.0314f;
    const float r = 2.1f;
    const D g2 = D(g + g);
    float out[kBlock];
    for (auto _ : state) {
        // Each block from rest: the stripped chain is no stable filter, and
        // left running it would drift out of range.
        float s = 0.0f;
        for (int32_t i = 0; i < kBlock; ++i) {
            const D a = D(s * s);
            const float t =
                static_cast<float>((a * (a + 105.0) + 945.0) / (a * (15.0 * a + 420.0) + 945.0));
            const float G = static_cast<float>(1.0 / (D(g) * D(t) + 1.0));
            const D p = D(g) * D(t) * D(G);
            const float F3 = static_cast<float>(p);
            const float F2 = static_cast<float>(p * D(F3));
            const float F1 = static_cast<float>(p * D(F2));
            const float F0 = static_cast<float>(p * D(F1));
            const float y3 =
                static_cast<float>((D(G) * D(s) + D(F0) * D(x[i])) / (D(r) * D(F0) + 1.0));
            const float u = static_cast<float>(D(t) * (D(x[i]) - D(r) * D(y3)));
            const float y0 = static_cast<float>((D(g) * D(u) + D(s)) * (D(t) * D(G)));
            const float y1 = static_cast<float>((D(g) * D(y0) + D(s)) * (D(t) * D(G)));
            const float y2 = static_cast<float>((D(g) * D(y1) + D(s)) * (D(t) * D(G)));
            s = static_cast<float>(D(s) + (D(y2) - D(t) * D(y3)) * g2);
            out[i] = y3;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    vxbench::ReportPerSample(state);
}

// What the audio-rate rows compute per sample besides the step: the
// coefficients counting the same "f" block with "q" held and "update" 1, so
// that every sample recomputes g (pow and tan in double) and r stays. g and r
// are written out as the step would read them. The bypass rows with the
// audio-rate cutoff run the same refresh (and a copy) inside the filter's own
// loop. pow and tan run on the x87 unit, mostly in microcoded instructions;
// their cost per sample differs by tens of nanoseconds between this loop and
// the filter's, and from run to run, so compare rows of one run.
void CutoffRefresh(benchmark::State& state) {
    const std::vector<float> f = MovingCutoff();
    ladder::Coefficients coefficients;
    coefficients.Reset(vxbench::BlockConfig().sample_rate);
    float g[kBlock];
    float r[kBlock];
    for (auto _ : state) {
        for (int32_t i = 0; i < kBlock; ++i) {
            coefficients.Count(f[i], 0.5f, ladder::LP24, 1);
            g[i] = coefficients.g;
            r[i] = coefficients.r;
        }
        benchmark::DoNotOptimize(g);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    vxbench::ReportPerSample(state);
}

}  // namespace

BENCHMARK(ChainFloor);
BENCHMARK(CutoffRefresh);
BENCHMARK(Ladder)
    ->ArgNames({"mode", "stereo", "audio_rate_f"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0, 1}, {0, 1}});

BENCHMARK_MAIN();
