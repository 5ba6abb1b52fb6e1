// What the benchmarks of the deliverables share: a host at 44100 Hz in
// blocks of 256 that keeps no transcript, inputs fed the same block on every
// call, and the timing of an instance's process function called for one
// block at a time, the way the host calls it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vx_host/vx_host.h"

namespace vxbench {

constexpr int32_t kBlock = 256;

inline vxhost::HostConfig BlockConfig() {
    vxhost::HostConfig config;
    config.sample_rate = 44100.0f;
    config.block_size = kBlock;
    config.record_transcript = false;
    return config;
}

// Fills the instance's input pin with the same block on every call.
inline void RepeatBlock(vxhost::Host& host, const std::string& instance, const std::string& pin,
                        std::vector<float> block) {
    host.SetInputCallback(instance, pin, [block = std::move(block)](uint32_t, float* buffer,
                                                                    int32_t frames) {
        std::copy(block.begin(), block.begin() + frames, buffer);
    });
}

// Reports the state's iterations as blocks of kBlock samples: items
// processed, and seconds per sample ("per_sample", shown with an SI prefix,
// n = nanoseconds).
inline void ReportPerSample(benchmark::State& state) {
    const double samples = double(state.iterations()) * kBlock;
    state.SetItemsProcessed(int64_t(samples));
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times the instance's current process function over one block per
// iteration; the inputs' buffers hold what the last block put there.
inline void TimeBlocks(benchmark::State& state, vxhost::Instance& instance) {
    for (auto _ : state) {
        instance.Audio().CallProcess(0, kBlock);
        benchmark::ClobberMemory();
    }
    ReportPerSample(state);
}

}  // namespace vxbench
