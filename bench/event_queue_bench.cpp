// The host's per-instance event queue: n events pushed at scattered clocks
// (each lands amid the ones queued before), then popped in order. The time
// per event grows with log n, not with n.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "vx_host/event_queue.h"

namespace {

void PushThenPop(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        vxhost::EventQueue queue;
        for (int64_t k = 0; k < n; ++k) {
            vxhost::QueuedEvent e;
            e.when = (k * 7919) % n;  // a permutation of 0..n-1 (7919 prime, n a power of 2)
            queue.Push(std::move(e));
        }
        while (!queue.Empty()) benchmark::DoNotOptimize(queue.Pop().when);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PushThenPop)->RangeMultiplier(8)->Range(1 << 9, 1 << 18);

}  // namespace

BENCHMARK_MAIN();
