// Cost per sample of tempo_clock (a running clock) and compare_gate (noise
// against a threshold, in each match mode), at 44100 Hz in blocks of 256,
// called the way the host calls them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "block_bench.h"
#include "noise.h"
#include "vx_host/vx_host.h"

namespace {

void TempoClock(benchmark::State& state) {
    vxhost::Host host(vxbench::BlockConfig());
    vxhost::Instance& clock =
        host.AddInstance(std::string(VX_MODULE_DIR) + "/tempo_clock.vxp", "clock");
    host.SetPinValue("clock", "Freq", 440.0);
    host.SetPinValue("clock", "Cycles", 4.0);
    host.RunBlock();
    vxbench::TimeBlocks(state, clock);
}

// Argument: match mode (0 A EQ B, 1 A GT B, 2 A GE B).
void CompareGate(benchmark::State& state) {
    vxhost::Host host(vxbench::BlockConfig());
    vxhost::Instance& gate =
        host.AddInstance(std::string(VX_MODULE_DIR) + "/compare_gate.vxm", "gate");
    host.SetPinValue("gate", "Match Mode", double(state.range(0)));
    host.SetPinValue("gate", "Match Tolerance", 2.0);  // EQ matches now and then
    vxbench::RepeatBlock(host, "gate", "Input A", vxtest::Noise(vxbench::kBlock));
    host.RunBlock();
    vxbench::TimeBlocks(state, gate);
}

}  // namespace

BENCHMARK(TempoClock);
BENCHMARK(CompareGate)->ArgName("match_mode")->DenseRange(0, 2, 1);

BENCHMARK_MAIN();
