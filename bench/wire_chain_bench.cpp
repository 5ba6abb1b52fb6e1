// The first block of a chain of n instances of one deliverable, each output
// wired to the next instance's input (the first one's input streaming), and
// of the same n instances unwired. In the first block every instance is told
// the status of each of its inputs and settings, and most report their
// output's status once for every such event; what grows with n is what the
// host passes on along the wires. Milliseconds per first block; loading and
// wiring the instances are not timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "block_bench.h"
#include "noise.h"
#include "vx_host/vx_host.h"

namespace {

struct Chain {
    const char* deliverable;
    const char* input;
    const char* output;
};

void FirstBlock(benchmark::State& state, Chain chain) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const bool wired = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<vxhost::Host>(vxbench::BlockConfig());
        for (int32_t i = 0; i < n; ++i) {
            host->AddInstance(std::string(VX_MODULE_DIR) + "/" + chain.deliverable,
                              "m" + std::to_string(i));
            if (wired && i > 0) {
                host->Connect("m" + std::to_string(i - 1) + "." + chain.output,
                              "m" + std::to_string(i) + "." + chain.input);
            }
        }
        vxbench::RepeatBlock(*host, "m0", chain.input, vxtest::Noise(vxbench::kBlock));
        state.ResumeTiming();
        host->RunBlock();
        state.PauseTiming();
        host.reset();  // closing n instances is not timed
        state.ResumeTiming();
    }
    state.counters["instances"] = n;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "wired"});
    for (int64_t wired : {1, 0})
        for (int64_t n : {1000, 2000, 4000}) b->Args({n, wired});
    b->Unit(benchmark::kMillisecond)->Iterations(3);
}

}  // namespace

BENCHMARK_CAPTURE(FirstBlock, signal_range_map,
                  Chain{"signal_range_map.vxm", "Input", "Output"})->Apply(Sizes);
BENCHMARK_CAPTURE(FirstBlock, pitch_to_frequency,
                  Chain{"pitch_to_frequency.vxm", "Volts", "Freq"})->Apply(Sizes);
BENCHMARK_CAPTURE(FirstBlock, curve_distort,
                  Chain{"curve_distort.vxm", "Input", "Output"})->Apply(Sizes);
BENCHMARK_CAPTURE(FirstBlock, state_variable_filter,
                  Chain{"state_variable_filter.vxm", "Signal", "Lowpass"})->Apply(Sizes);

BENCHMARK_MAIN();
