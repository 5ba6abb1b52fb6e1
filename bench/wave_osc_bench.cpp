// Cost of wave_osc: each process function per sample at 44100 Hz in blocks
// of 256, called the way the host calls it, beside a textbook PolyBLEP saw
// and square; the table generation in the literal loop order (note by note
// over stored partial rows) against the generator's harmonic-by-harmonic
// order, checked to give the same bits; an open that finds the file, and the
// CRC-32 of the file's bytes that the open checks.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "block_bench.h"
#include "crc32.h"
#include "vx_host/vx_host.h"
#include "vx_platform/platform.h"
#include "wave_synthesis.h"
#include "wave_tables.h"

namespace {

using vxbench::kBlock;
// Has to equal the sample_rate that BlockConfig sets: the PolyBLEP step and CachedOpen's rate
// tables use this constant, while the hosted module runs at the config's rate.
constexpr float kRate = 44100.0f;

// Generator's wave argument indexes this table and the text goes verbatim to the "Waveform" pin,
// so the order must stay in step with the numbers in the BENCHMARK_CAPTURE rows below.
const char* const kWaveforms[] = {
    "Sine",      "Sawtooth",   "Ramp",          "Square(PW)",     "Pulse(PW)",
    "Bi-Pulse(PW)", "Triangle", "VintageSaw",   "ExpSaw",         "Morph Triangle",
    "Parabola",  "Saw-Square", "BPF Noise",     "White Noise",    "Saw minBLEP",
    "Sqr minBlep"};

// A system directory for the benchmark's table file, removed at exit.
const std::string& CacheDir() {
    // The static is initialised on the first call only, so Generator and CachedOpen name the same
    // folder.
    static const std::string dir = [] {
        // mkdtemp overwrites the X's in place, which is why the template is a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/vx-osc-bench-XXXXXX";
        const char* made = mkdtemp(name);
        std::string d = made ? made : "/tmp";
        std::atexit([] { std::filesystem::remove_all(CacheDir()); });
        return d;
    }();
    return dir;
}

// ---- Textbook PolyBLEP oscillators, for comparison ---------------------------

inline float PolyBlep(float t, float dt) {
    // Just after the wrap: with t scaled to 0..1 this is -(1 - t)^2, rising from -1 at the wrap to
    // 0 one step later. Expects a phase t in [0, 1) and dt as the phase step per sample.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    // The last step before the wrap: t becomes -1..0 and the result is (t + 1)^2. With dt = 0.01
    // and a phase of 0.995, t is -0.5 and the correction 0.25.
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// The phase carries over from one call to the next, so consecutive blocks form one continuous
// wave.
struct PolyBlepOsc {
    float phase = 0.0f;
    float dt = 440.0f / kRate;
    void Saw(float* out, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            // At phase 0 the plain ramp gives -1 and PolyBlep gives -1, so the output is 0, the
            // middle of the jump from 1 to -1.
            out[i] = 2.0f * phase - 1.0f - PolyBlep(phase, dt);
            phase += dt;
            // One subtraction is enough to return to [0, 1) because dt is below 1.
            if (phase >= 1.0f) phase -= 1.0f;
        }
    }
    void Square(float* out, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            float v = phase < 0.5f ? 1.0f : -1.0f;
            // The upward jump at phase 0 has the opposite sign to the saw's, so the correction is
            // added here.
            v += PolyBlep(phase, dt);
            // Shifted by half a cycle, so that t2 wraps where the square falls. At phase 0.5, v is
            // -1 and t2 is 0; subtracting PolyBlep's -1 gives 0, again the middle of the jump.
            float t2 = phase + 0.5f;
            if (t2 >= 1.0f) t2 -= 1.0f;
            out[i] = v - PolyBlep(t2, dt);
            phase += dt;
            if (phase >= 1.0f) phase -= 1.0f;
        }
    }
};

void PolyBlepSaw(benchmark::State& state) {
    PolyBlepOsc osc;
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        osc.Saw(out.data(), kBlock);
        benchmark::ClobberMemory();
    }
    vxbench::ReportPerSample(state);
}

void PolyBlepSquare(benchmark::State& state) {
    PolyBlepOsc osc;
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        osc.Square(out.data(), kBlock);
        benchmark::ClobberMemory();
    }
    vxbench::ReportPerSample(state);
}

// Nanoseconds per sample of the PolyBLEP saw, measured once for the ratios.
double PolyBlepSawNs() {
    // Runs 200000 * 256 = 51.2 million samples on the first call and keeps the result, so all
    // Generator rows are divided by the same figure.
    static const double ns = [] {
        PolyBlepOsc osc;
        std::vector<float> out(kBlock);
        const int kBlocks = 200000;
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < kBlocks; ++b) {
            osc.Saw(out.data(), kBlock);
            benchmark::DoNotOptimize(out.data());
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return s * 1e9 / (double(kBlocks) * kBlock);
    }();
    return ns;
}

// ---- The deliverable ---------------------------------------------------------

void Generator(benchmark::State& state, int wave, bool sync) {
    vxhost::HostConfig config = vxbench::BlockConfig();  // at kRate
    config.cache_directory = CacheDir();
    config.print_messages = false;
    vxhost::Host host(config);
    vxhost::Instance& osc =
        host.AddInstance(std::string(VX_MODULE_DIR) + "/wave_osc.vxm", "osc");
    host.SetPinValue("osc", "Waveform", kWaveforms[wave]);
    host.SetPinValue("osc", "Active", 5.0);
    host.SetPinValue("osc", "Pitch", 5.0);
    host.SetPinValue("osc", "Pulse Width", 2.0);
    if (sync) {
        // A master at 150 Hz: a ramp that wraps every 294 samples.
        host.SetInputCallback("osc", "Sync Phase In", [](uint32_t clock, float* b, int32_t n) {
            // 44100 / 294 = 150 Hz. The ramp runs from 0 to 293/294 and never reaches 1.
            for (int32_t i = 0; i < n; ++i) b[i] = float((clock + i) % 294) / 294.0f;
        });
    }
    // Runs before the timing so that opening the module and applying the pin values are not
    // counted.
    host.RunBlock();
    vxbench::TimeBlocks(state, osc);
    // The inverted rate is elapsed time divided by this value. If the module takes 2 ns per sample
    // and the saw 1 ns, 1000 samples take 2 us against a value of 1 us, and the counter shows 2.
    const double samples = double(state.iterations()) * kBlock;
    // Time per sample over the PolyBLEP saw's: below 1 is cheaper.
    state.counters["vs_polyblep_saw"] = benchmark::Counter(
        samples * PolyBlepSawNs() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- Table generation ----------------------------------------------------------

struct Rows {
    // The first four hold a row for each note, sine a single row.
    std::vector<float> saw, triangle, vintage, parabola, sine;
    Rows()
        : saw(osc::kWaveTableSize), triangle(osc::kWaveTableSize), vintage(osc::kWaveTableSize),
          parabola(osc::kWaveTableSize), sine(osc::kRowSize) {}
    osc::WaveRows View() {
        // Filled by position, so the order must match the members of osc::WaveRows. The pointers
        // are borrowed and valid only while this Rows lives.
        return {saw.data(), triangle.data(), vintage.data(), parabola.data(), sine.data()};
    }
    bool operator==(const Rows& o) const {
        auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
            // Compares bits, not values: 0.0 and -0.0 count as different. Both vectors have the
            // same length because the constructor fixes it.
            return std::memcmp(a.data(), b.data(), 4 * a.size()) == 0;
        };
        return same(saw, o.saw) && same(triangle, o.triangle) && same(vintage, o.vintage) &&
               same(parabola, o.parabola) && same(sine, o.sine);
    }
};

// The literal order: every partial row computed first and kept, then note
// by note, harmonic by harmonic.
void LiteralSynthesis(Rows& out) {
    const int32_t n_rows = osc::kNoteRows, size = osc::kRowSize;
    // Two rows per harmonic, side by side: harmonic k starts at row 2 * (k - 1), so k = 3 uses
    // rows 4 and 5. The size_t factor keeps the index arithmetic out of int32_t.
    std::vector<float> partial(size_t(2) * osc::kMaxHarmonics * size);
    for (int32_t k = 1; k <= osc::kMaxHarmonics; ++k) {
        osc::PartialRows(k, &partial[size_t(2) * (k - 1) * size],
                         &partial[(size_t(2) * (k - 1) + 1) * size]);
    }
    // Taken from the first row of harmonic 1, at half its height.
    for (int32_t j = 0; j < size; ++j) out.sine[j] = osc::Single(0.5 * partial[j]);
    std::vector<float> work(4 * size);
    const osc::WorkRows rows = {&work[0], &work[size], &work[2 * size], &work[3 * size]};
    // Declared outside the note loop: the same variable goes to NormaliseRows for each note and is
    // not reset here between notes.
    float peak = 0.0f;
    for (int32_t n = 0; n < n_rows; ++n) {
        // The four work rows accumulate harmonics, so they must start from zero for each note.
        std::fill(work.begin(), work.end(), 0.0f);
        // Must not exceed kMaxHarmonics, since partial has no rows beyond that.
        const int32_t harmonics = osc::HarmonicCount(n);
        for (int32_t k = 1; k <= harmonics; ++k) {
            osc::AddHarmonic(k, osc::WeightsFor(k, harmonics), &partial[size_t(2) * (k - 1) * size],
                             &partial[(size_t(2) * (k - 1) + 1) * size], rows);
        }
        const int32_t r = n * size;
        osc::NormaliseRows(rows, peak, {&out.saw[r], &out.triangle[r], &out.vintage[r],
                                        &out.parabola[r]});
    }
}

void GenerateLiteral(benchmark::State& state) {
    Rows literal, optimised;
    for (auto _ : state) LiteralSynthesis(literal);
    // Outside the timed loop, so neither this run nor the comparison counts towards the literal
    // order's time.
    osc::SynthesiseWaveRows(optimised.View());
    if (!(literal == optimised)) state.SkipWithError("the two orders differ");
}

void GenerateOptimised(benchmark::State& state) {
    Rows rows;
    for (auto _ : state) osc::SynthesiseWaveRows(rows.View());
}

// Open with the file present: acquire, read the file, the rate tables.
void CachedOpen(benchmark::State& state) {
    vxp::SetSystemDirectory(CacheDir());
    std::vector<int32_t> increments(osc::kPitchTableSize);
    // This first round leaves the file in place, so the timed rounds measure reading it and not
    // generating it.
    osc::AcquireTables();  // writes the file when it is missing
    osc::LoadTables();
    osc::ReleaseTables();
    for (auto _ : state) {
        osc::AcquireTables();
        osc::LoadTables();
        osc::ComputeRateTables(kRate, increments.data());
        // Balances the acquire of the same iteration, so that no hold on the tables carries over
        // into the next one.
        osc::ReleaseTables();
    }
    vxp::SetSystemDirectory("");
}

// The CRC-32 of a table file's worth of bytes: what the check adds to a
// cached open.
void TableFileCrc(benchmark::State& state) {
    std::vector<unsigned char> bytes(osc::kTableFileSize);
    // Keeps bits 24 to 31 of the product, a repeatable spread of byte values: i = 1 gives 158, i =
    // 2 gives 60.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
    for (auto _ : state) {
        osc::Crc32 crc;
        crc.Add(bytes.data(), bytes.size());
        // Uses the result, so that the compiler cannot drop the calculation.
        benchmark::DoNotOptimize(crc.Value());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK(PolyBlepSaw);
BENCHMARK(PolyBlepSquare);
// Arguments after the row name: index into kWaveforms, then whether "Sync Phase In" is fed.
BENCHMARK_CAPTURE(Generator, Sine, 0, false);
BENCHMARK_CAPTURE(Generator, Sawtooth, 1, false);
BENCHMARK_CAPTURE(Generator, Ramp, 2, false);
BENCHMARK_CAPTURE(Generator, Square, 3, false);
BENCHMARK_CAPTURE(Generator, Pulse, 4, false);
BENCHMARK_CAPTURE(Generator, BiPulse, 5, false);
BENCHMARK_CAPTURE(Generator, Triangle, 6, false);
BENCHMARK_CAPTURE(Generator, VintageSaw, 7, false);
BENCHMARK_CAPTURE(Generator, ExpSaw, 8, false);
BENCHMARK_CAPTURE(Generator, MorphTriangle, 9, false);
BENCHMARK_CAPTURE(Generator, Parabola, 10, false);
BENCHMARK_CAPTURE(Generator, SawSquare, 11, false);
BENCHMARK_CAPTURE(Generator, BpfNoise, 12, false);
BENCHMARK_CAPTURE(Generator, WhiteNoise, 13, false);
BENCHMARK_CAPTURE(Generator, SawMinBlep, 14, false);
BENCHMARK_CAPTURE(Generator, SqrMinBlep, 15, false);
// The synced rows leave out 12 and 13, the two noise waveforms.
BENCHMARK_CAPTURE(Generator, SineSync, 0, true);
BENCHMARK_CAPTURE(Generator, SawtoothSync, 1, true);
BENCHMARK_CAPTURE(Generator, RampSync, 2, true);
BENCHMARK_CAPTURE(Generator, SquareSync, 3, true);
BENCHMARK_CAPTURE(Generator, PulseSync, 4, true);
BENCHMARK_CAPTURE(Generator, BiPulseSync, 5, true);
BENCHMARK_CAPTURE(Generator, TriangleSync, 6, true);
BENCHMARK_CAPTURE(Generator, VintageSawSync, 7, true);
BENCHMARK_CAPTURE(Generator, ExpSawSync, 8, true);
BENCHMARK_CAPTURE(Generator, MorphTriangleSync, 9, true);
BENCHMARK_CAPTURE(Generator, ParabolaSync, 10, true);
BENCHMARK_CAPTURE(Generator, SawSquareSync, 11, true);
BENCHMARK_CAPTURE(Generator, SawMinBlepSync, 14, true);
BENCHMARK_CAPTURE(Generator, SqrMinBlepSync, 15, true);
// A fixed count of three in place of the library's own choice, the same for both orders.
BENCHMARK(GenerateLiteral)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GenerateOptimised)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CachedOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(TableFileCrc)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
