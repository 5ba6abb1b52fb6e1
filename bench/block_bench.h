// What the benchmarks of the deliverables share: a host at 44100 Hz in
// blocks of 256 that keeps no transcript, a system directory that is not the
// user's cache, inputs fed the same block on every call, and the timing of
// an instance's process function called for one block at a time, the way the
// host calls it.
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

// The system directory for files the modules cache (the oscillator's wave
// tables): $VX_SYSTEM_DIR when set, so that runs can share one; else a
// temporary folder removed at exit, never the user's cache.
inline std::string BenchSystemDirectory() {
    static const std::string dir = [] {
        if (const char* chosen = std::getenv("VX_SYSTEM_DIR")) return std::string(chosen);
        char name[] = "/tmp/vx-bench-XXXXXX";
        const char* made = mkdtemp(name);
        if (made == nullptr) return std::string("/tmp");
        std::atexit([] { std::filesystem::remove_all(BenchSystemDirectory()); });
        return std::string(made);
    }();
    return dir;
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
