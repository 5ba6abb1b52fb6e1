// Cost per sample of the streaming process functions of pulse_indexer,
// pitch_to_frequency, curve_distort and signal_range_map, at 44100 Hz in
// blocks of 256, called the way the host calls them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "block_bench.h"
#include "noise.h"
#include "vx_host/vx_host.h"

namespace {

using vxbench::kBlock;

// Fills an input with the same block on every call.
void Stream(vxhost::Host& host, const char* pin, std::vector<float> block) {
    vxbench::RepeatBlock(host, "m", pin, std::move(block));
}

void Streaming(benchmark::State& state, const char* deliverable,
               std::function<void(vxhost::Host&)> setup) {
    vxhost::Host host(vxbench::BlockConfig());
    vxhost::Instance& m = host.AddInstance(std::string(VX_MODULE_DIR) + "/" + deliverable, "m");
    setup(host);
    // The first block opens the module and delivers the status events that
    // select its streaming function; then the buffers hold the inputs.
    host.RunBlock();
    vxbench::TimeBlocks(state, m);
}

// A pulse every 32 samples: eight steps (and eight status reports) a block.
std::vector<float> PulseBlock() {
    std::vector<float> out(kBlock, 0.0f);
    for (int32_t i = 0; i < kBlock; i += 32) out[i] = 1.0f;
    return out;
}

}  // namespace

BENCHMARK_CAPTURE(Streaming, pulse_indexer_wrap, "pulse_indexer.vxm", [](vxhost::Host& host) {
    host.SetPinValue("m", "Mode", "Wrap at Bounds");
    host.SetPinValue("m", "End", 3.0);
    Stream(host, "Pulse In", PulseBlock());
});
BENCHMARK_CAPTURE(Streaming, pitch_to_frequency_fast, "pitch_to_frequency.vxm",
                  [](vxhost::Host& host) {
                      host.SetPinValue("m", "Precision", "Fast");
                      Stream(host, "Volts", vxtest::Noise(kBlock));
                  });
BENCHMARK_CAPTURE(Streaming, pitch_to_frequency_accurate, "pitch_to_frequency.vxm",
                  [](vxhost::Host& host) { Stream(host, "Volts", vxtest::Noise(kBlock)); });
BENCHMARK_CAPTURE(Streaming, curve_distort_0dB, "curve_distort.vxm", [](vxhost::Host& host) {
    host.SetPinValue("m", "Mode", "0dB");
    host.SetPinValue("m", "Amount", 5.0);
    Stream(host, "Input", vxtest::Noise(kBlock));
});
BENCHMARK_CAPTURE(Streaming, curve_distort_minus6dB_negative_amount, "curve_distort.vxm",
                  [](vxhost::Host& host) {
                      host.SetPinValue("m", "Amount", -5.0);
                      Stream(host, "Input", vxtest::Noise(kBlock));
                  });
BENCHMARK_CAPTURE(Streaming, signal_range_map, "signal_range_map.vxm", [](vxhost::Host& host) {
    Stream(host, "Input", vxtest::Noise(kBlock));
});

BENCHMARK_MAIN();
