// Cost per sample of tempo_clock (a running clock) and compare_gate (noise
// against a threshold, in each match mode), at 44100 Hz in blocks of 256,
// called the way the host calls them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "noise.h"
#include "vx_host/vx_host.h"

namespace {

constexpr int32_t kBlock = 256;

vxhost::HostConfig Config() {
    vxhost::HostConfig config;
    config.sample_rate = 44100.0f;
    config.block_size = kBlock;
    config.record_transcript = false;
    return config;
}

void Report(benchmark::State& state) {
    const double samples = double(state.iterations()) * kBlock;
    state.SetItemsProcessed(int64_t(samples));
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void TempoClock(benchmark::State& state) {
    vxhost::Host host(Config());
    vxhost::Instance& clock =
        host.AddInstance(std::string(VX_MODULE_DIR) + "/tempo_clock.vxp", "clock");
    host.SetPinValue("clock", "Freq", 440.0);
    host.SetPinValue("clock", "Cycles", 4.0);
    host.RunBlock();
    for (auto _ : state) {
        clock.Audio().CallProcess(0, kBlock);
        benchmark::ClobberMemory();
    }
    Report(state);
}

// Argument: match mode (0 A EQ B, 1 A GT B, 2 A GE B).
void CompareGate(benchmark::State& state) {
    vxhost::Host host(Config());
    vxhost::Instance& gate =
        host.AddInstance(std::string(VX_MODULE_DIR) + "/compare_gate.vxm", "gate");
    host.SetPinValue("gate", "Match Mode", double(state.range(0)));
    host.SetPinValue("gate", "Match Tolerance", 2.0);  // EQ matches now and then
    const std::vector<float> noise = vxtest::Noise(kBlock);
    host.SetInputCallback("gate", "Input A", [noise](uint32_t, float* buffer, int32_t frames) {
        std::copy(noise.begin(), noise.begin() + frames, buffer);
    });
    host.RunBlock();
    for (auto _ : state) {
        gate.Audio().CallProcess(0, kBlock);
        benchmark::ClobberMemory();
    }
    Report(state);
}

}  // namespace

BENCHMARK(TempoClock);
BENCHMARK(CompareGate)->ArgName("match_mode")->DenseRange(0, 2, 1);

BENCHMARK_MAIN();
