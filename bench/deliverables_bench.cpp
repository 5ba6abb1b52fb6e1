// Cost per sample of one instance of every deliverable, the way a user pays
// it: every .vxm and .vxp in the module folder is loaded into a host of its
// own at 44100 Hz in blocks of 256, each of its audio inputs streams noise,
// every other pin keeps its default, and the host runs whole blocks (input
// feeds, event delivery, the process calls or, for a module that sleeps, the
// held outputs). One benchmark row per deliverable, named after its file
// without the extension; a deliverable added to the build gets its row
// without a change here.
//
// Noise: deterministic, independent per input, at half scale (±0.5 = ±5 V,
// the usual range of signals and control voltages), repeating every
// kNoiseBlocks blocks.
//
// Second mode, for instruction counts under callgrind:
//   deliverables_bench --callgrind-run=<deliverable> --samples=<n>
// sets the instance up the same way, then runs n samples inside
// RunMeasuredSamples and nothing else; give valgrind
// --toggle-collect='*RunMeasuredSamples*' so that loading, opening and any
// table generation are not counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "block_bench.h"
#include "noise.h"
#include "vx_host/vx_host.h"

namespace {

using vxbench::kBlock;

// The noise repeats after this many blocks: long enough that no module
// sees a short loop, short enough to stay in the processor's caches.
constexpr int32_t kNoiseBlocks = 16;
constexpr int32_t kNoiseLength = kNoiseBlocks * kBlock;
constexpr float kNoiseScale = 0.5f;  // ±5 V

// Blocks run before any measurement: the first opens the instance and
// delivers the inputs' statuses; the rest let the module settle (a filter's
// state, a module that goes to sleep).
constexpr int32_t kWarmupBlocks = kNoiseBlocks;

// Every .vxm and .vxp in the module folder, sorted by file name.
std::vector<std::filesystem::path> Deliverables() {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(VX_MODULE_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".vxm" || ext == ".vxp"))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The row's name: the deliverable's file name without the extension.
std::string RowName(const std::filesystem::path& path) { return path.stem().string(); }

// One instance in a host of its own, every audio input streaming noise,
// warmed up.
struct Rig {
    explicit Rig(const std::filesystem::path& path) : host(Config()) {
        vxhost::Instance& instance = host.AddInstance(path.string(), "m");
        uint32_t seed = 12345;
        for (const vxhost::HostPin& pin : instance.Pins()) {
            const vxhost::PinInfo& info = pin.info;
            if (!info.IsAudio() || info.direction != DR_IN || !info.HasAudioSide()) continue;
            fed.push_back(info.name);
            std::vector<float> noise = vxtest::Noise(kNoiseLength, seed);
            // Seeds far apart: the inputs' noises differ from the first sample.
            seed += 0x9E3779B9u;
            for (float& v : noise) v *= kNoiseScale;
            // The frames from clock on, wrapping at the end of the noise (for
            // whole blocks the first copy is all there is).
            host.SetInputCallback(
                "m", info.name,
                [noise = std::move(noise)](uint32_t clock, float* buffer, int32_t frames) {
                    const int32_t start = int32_t(clock % uint32_t(kNoiseLength));
                    const int32_t first = std::min(frames, kNoiseLength - start);
                    std::copy(noise.begin() + start, noise.begin() + start + first, buffer);
                    std::copy(noise.begin(), noise.begin() + (frames - first), buffer + first);
                });
        }
        host.Run(int64_t(kWarmupBlocks) * kBlock);
    }

    static vxhost::HostConfig Config() {
        vxhost::HostConfig config = vxbench::BlockConfig();
        config.print_messages = false;
        config.cache_directory = vxbench::BenchSystemDirectory();
        return config;
    }

    vxhost::Host host;
    std::vector<std::string> fed;  // the audio inputs streaming noise
};

void Deliverable(benchmark::State& state, const std::filesystem::path& path) {
    Rig rig(path);
    for (auto _ : state) rig.host.RunBlock();
    vxbench::ReportPerSample(state);
}

// The one function callgrind counts (--toggle-collect): kept out of line so
// that its name is in the program.
__attribute__((noinline)) void RunMeasuredSamples(vxhost::Host& host, int64_t samples) {
    host.Run(samples);
}

// --callgrind-run=<deliverable> --samples=<n>: exit status 0 when it ran.
int CallgrindRun(const std::string& name, const std::string& samples_text) {
    char* end = nullptr;
    const long long samples = std::strtoll(samples_text.c_str(), &end, 10);
    if (samples_text.empty() || *end != '\0' || samples <= 0) {
        std::fprintf(stderr,
                     "deliverables_bench: --samples needs a positive whole number, not '%s'\n",
                     samples_text.c_str());
        return 2;
    }
    for (const auto& path : Deliverables()) {
        if (RowName(path) != name) continue;
        Rig rig(path);
        RunMeasuredSamples(rig.host, samples);
        std::string inputs;
        for (const std::string& pin : rig.fed)
            inputs += (inputs.empty() ? "\"" : ", \"") + pin + "\"";
        std::printf("%s: %lld samples, %s\n", path.filename().string().c_str(), samples,
                    inputs.empty() ? "no audio input" : ("noise on " + inputs).c_str());
        return 0;
    }
    std::fprintf(stderr, "deliverables_bench: no deliverable '%s' in %s\n", name.c_str(),
                 VX_MODULE_DIR);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string run_flag = "--callgrind-run=", samples_flag = "--samples=";
    std::string run, samples;
    bool callgrind = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(run_flag, 0) == 0) {
            run = arg.substr(run_flag.size());
            callgrind = true;
        } else if (arg.rfind(samples_flag, 0) == 0) {
            samples = arg.substr(samples_flag.size());
        }
    }
    if (callgrind) return CallgrindRun(run, samples);

    // The paths live until the end of main, the rows refer to them.
    const std::vector<std::filesystem::path> deliverables = Deliverables();
    for (const auto& path : deliverables)
        benchmark::RegisterBenchmark(RowName(path).c_str(),
                                     [&path](benchmark::State& s) { Deliverable(s, path); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
