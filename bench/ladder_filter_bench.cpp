// Cost of the ladder filter per sample, at 44100 Hz in blocks of 256, called
// the way the host calls it: every mode, mono and stereo, with "f" held (a
// refresh finds nothing to recompute) and with "f" moving at audio rate
// (every sample recomputes the cutoff; "update" is 1 in both).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "block_bench.h"
#include "noise.h"
#include "vx_host/vx_host.h"

namespace {

using vxbench::kBlock;

std::string ModulePath() { return std::string(VX_MODULE_DIR) + "/ladder_filter.vxm"; }

void Feed(vxhost::Host& host, const char* pin, std::vector<float> block) {
    vxbench::RepeatBlock(host, "ladder", pin, std::move(block));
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
    if (state.range(2) != 0) {
        std::vector<float> f(kBlock);  // 220 Hz to 880 Hz across the block
        for (int32_t i = 0; i < kBlock; ++i) f[i] = 0.4f + 0.2f * float(i) / float(kBlock);
        Feed(host, "f", f);
    }
    // The first block opens the filter and selects mono or stereo.
    host.RunBlock();
    vxbench::TimeBlocks(state, ladder);
}

}  // namespace

BENCHMARK(Ladder)
    ->ArgNames({"mode", "stereo", "audio_rate_f"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0, 1}, {0, 1}});

BENCHMARK_MAIN();
