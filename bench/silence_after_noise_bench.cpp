// Cost per sample of a module processing silence after noise, with the
// host's denormal flush on and off. A filter's state left to decay in a
// stream of exact zeros can settle into denormal numbers and stay there; the
// processor then computes far slower unless denormals are flushed to zero.
//
// Table-driven: one row per deliverable (its input that takes the noise,
// and the settings that keep its state ringing); each row runs twice,
// "flush" and "keep". Add a filter or an oscillator with one row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "block_bench.h"
#include "noise.h"
#include "vx_host/vx_host.h"

namespace {

struct Row {
    const char* deliverable;  // file in the module folder
    const char* input;        // the audio input that takes the noise
    std::vector<std::pair<const char*, double>> settings;  // pin, volts or item value
};

const Row kRows[] = {
    {"state_variable_filter.vxm", "Signal", {{"Pitch", 5.0}, {"Resonance", 3.0}}},
    // mode 4: 24 dB low-pass.
    {"ladder_filter.vxm", "in l", {{"mode", 4}, {"f", 5.0}, {"q", 5.0}}},
    // Waveform 12: BPF Noise, its band-pass filter the oscillator's one
    // recursion; Active streams (noise, then zeros), so it keeps running.
    {"wave_osc.vxm", "Active", {{"Waveform", 12}}},
};

// Noise for a quarter of a second, then silence for two seconds before the
// measurement starts: long enough for the state to decay into denormals.
constexpr int64_t kNoiseSamples = 11025;
constexpr int64_t kSettleSamples = 88200;

void SilenceAfterNoise(benchmark::State& state, const Row& row, bool flush) {
    vxhost::HostConfig config = vxbench::BlockConfig();
    config.flush_denormals = flush;
    vxhost::Host host(config);
    vxhost::Instance& m =
        host.AddInstance(std::string(VX_MODULE_DIR) + "/" + row.deliverable, "m");
    for (const auto& [pin, value] : row.settings) host.SetPinValue("m", pin, value);
    const std::vector<float> noise = vxtest::Noise(kNoiseSamples);
    // The input streams throughout (the module keeps its full process
    // function): noise first, exact zeros after.
    host.SetInputCallback("m", row.input, [&noise](uint32_t clock, float* buffer, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i)
            buffer[i] = clock + i < noise.size() ? noise[clock + i] : 0.0f;
    });
    host.Run(kNoiseSamples + kSettleSamples);
    vxbench::TimeBlocks(state, m);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Row& row : kRows) {
        std::string name = row.deliverable;
        name = name.substr(0, name.find('.'));
        for (bool flush : {true, false})
            benchmark::RegisterBenchmark((name + (flush ? "/flush" : "/keep")).c_str(),
                                         [&row, flush](benchmark::State& s) {
                                             SilenceAfterNoise(s, row, flush);
                                         });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
