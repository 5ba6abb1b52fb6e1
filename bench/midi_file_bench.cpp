// Standard MIDI files in `vxhost render`: a file of n channel messages read
// (ReadMidiFile), and n recorded messages written (WriteMidiFile), through
// a file in the system's temporary folder. The time per event stays flat
// as n grows (linear time).
//
//   build/test/bench/midi_file_bench --benchmark_filter=Read
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "midi_file.h"
#include "smf_writer.h"

namespace {

// A path in the temporary folder, removed at exit.
class ScratchFile {
public:
    ScratchFile() {
        const char* tmp = std::getenv("TMPDIR");
        m_path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                 "/midi_file_bench_" + std::to_string(getpid()) + ".mid";
    }
    ~ScratchFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

using vxtool::smf::PutNumber;
using vxtool::smf::PutWord;

std::string Chunk(const char* kind, const std::string& body) {
    std::string out(kind, 4);
    PutWord(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// Format 1 at 480 ticks per quarter note: a tempo track with a tempo change
// every 1000 events' time, and a track of n notes on and off, 10 ticks
// apart, each with its own status byte.
std::string FileOfEvents(int64_t n) {
    std::string header;
    for (uint16_t v : {1, 2, 480}) {
        header += static_cast<char>(v >> 8);
        header += static_cast<char>(v & 0xFF);
    }
    std::string tempo;
    for (int64_t k = 0; k < n / 1000 + 1; ++k) {
        PutNumber(tempo, k == 0 ? 0 : 10000);
        const uint32_t us = 400000 + 1000 * static_cast<uint32_t>(k % 200);
        tempo += std::string("\xFF\x51\x03", 3);
        tempo += static_cast<char>(us >> 16);
        tempo += static_cast<char>((us >> 8) & 0xFF);
        tempo += static_cast<char>(us & 0xFF);
    }
    tempo += std::string("\x00\xFF\x2F\x00", 4);
    std::string notes;
    notes.reserve(static_cast<size_t>(n) * 4 + 4);
    for (int64_t k = 0; k < n; ++k) {
        PutNumber(notes, k == 0 ? 0 : 10);
        const int key = 36 + static_cast<int>((k / 2) % 48);
        notes += static_cast<char>(k % 2 == 0 ? 0x90 : 0x80);
        notes += static_cast<char>(key);
        notes += static_cast<char>(k % 2 == 0 ? 100 : 0);
    }
    notes += std::string("\x00\xFF\x2F\x00", 4);
    return Chunk("MThd", header) + Chunk("MTrk", tempo) + Chunk("MTrk", notes);
}

void ReadFile(benchmark::State& state) {
    const int64_t n = state.range(0);
    ScratchFile file;
    {
        std::ofstream out(file.Path(), std::ios::binary);
        const std::string bytes = FileOfEvents(n);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    for (auto _ : state) {
        const std::vector<vxhost::TimedMidi> messages = vxtool::ReadMidiFile(file.Path(), 48000);
        if (static_cast<int64_t>(messages.size()) != n) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(messages.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// n recorded messages, notes on and off 10 samples apart at 48 kHz (one
// tick per sample), written as a format-0 file.
void WriteFile(benchmark::State& state) {
    const int64_t n = state.range(0);
    ScratchFile file;
    std::vector<vxhost::TimedMidi> messages;
    messages.reserve(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        const int32_t key = 36 + static_cast<int32_t>((k / 2) % 48);
        const int32_t word = k % 2 == 0 ? (0x90 | key << 8 | 100 << 16) : (0x80 | key << 8);
        messages.push_back({k * 10, word});
    }
    for (auto _ : state) vxtool::WriteMidiFile(file.Path(), messages, 48000, n * 10);
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(ReadFile)->Arg(100000)->Arg(200000)->Arg(400000)->Arg(1000000)->Unit(
    benchmark::kMillisecond);
BENCHMARK(WriteFile)->Arg(100000)->Arg(200000)->Arg(400000)->Arg(1000000)->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
