// Rests through the melody patch of examples/midi_melody.json (keys, a saw,
// the resonant filter following the key) from a generated MIDI file of
// short and long notes and rests, 1 ms to 2 s, rendered by the tool at
// block sizes 16, 64 and 256: every rest falls silent (silent_rests.h)
// whatever the block size, and every note is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "midi_file.h"
#include "signal_analysis.h"
#include "silent_rests.h"
#include "tool_harness.h"

namespace tooltest {
namespace {

constexpr int kRate = 44100;

// 1 ms to 2 s, each length about a factor of sqrt 2 above the one before.
std::vector<int64_t> Lengths() {
    std::vector<int64_t> lengths;
    for (int k = 0; k <= 22; ++k) {
        const double ms = std::min(2000.0, std::pow(2.0, k / 2.0));
        lengths.push_back(std::llround(ms * kRate / 1000.0));
    }
    return lengths;
}

// Every length as a note twice (rising, then falling), each followed by a
// rest of another length, on keys from 55 to 84 (196 Hz up: the filter rings
// out within the 50 ms that a rest may take to fall silent), one note at a
// time; a second of silence at the end. Returns the render's length.
int64_t WriteRests(const std::string& path) {
    const std::vector<int64_t> lengths = Lengths();
    const size_t n = lengths.size();
    std::vector<vxhost::TimedMidi> messages;
    int64_t clock = kRate / 10;
    for (size_t pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            const int64_t note = lengths[pass == 0 ? i : n - 1 - i];
            const int64_t rest = lengths[(i * 7 + pass * 3) % n];
            const int key = 55 + int((i * 5 + pass) % 30);
            messages.push_back({clock, 0x90 | key << 8 | 100 << 16});
            messages.push_back({clock + note, 0x80 | key << 8});
            clock += note + rest;
        }
    }
    const int64_t length = clock + kRate;
    vxtool::WriteMidiFile(path, messages, kRate, length);
    return length;
}

std::string Patch(int block, int64_t length) {
    return R"({"sample_rate": 44100, "block_size": )" + std::to_string(block) +
           R"(, "length": {"samples": )" + std::to_string(length) + R"(},
  "instances": {
    "keys": {"module": "midi_to_control.vxm", "pins": {"Retrigger": "Off"}},
    "osc": {"module": "wave_osc.vxm", "pins": {"Waveform": "Saw minBLEP"}},
    "svf": {"module": "state_variable_filter.vxm",
            "pins": {"Reso is": "Q", "Resonance": 1.5, "Resolution": "Samplerate"}}
  },
  "wires": [["keys.Pitch", "osc.Pitch"], ["keys.Gate", "osc.Active"],
            ["osc.Output", "svf.Signal"], ["keys.Pitch", "svf.Pitch"]],
  "inputs": {"keys.MIDI In": {"midi": "rests.mid"}},
  "record": ["svf.Lowpass"]})";
}

TEST(ToolSilentRests, EveryRestFallsSilentAtEveryBlockSize) {
    TempDir dir;
    const int64_t length = WriteRests(dir / "rests.mid");
    const std::vector<Note> notes = NotesOf(dir / "rests.mid", kRate);
    ASSERT_EQ(notes.size(), 2 * Lengths().size());
    for (int block : {16, 64, 256}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        WriteText(dir / "rests.json", Patch(block, length));
        const ToolResult r = RunTool(
            {"render", dir / "rests.json", "--modules", VX_MODULE_DIR, "-o", dir / "out"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::vector<float> sound = ReadWav(dir / "out/svf.Lowpass.wav").samples;
        ASSERT_EQ(int64_t(sound.size()), length);

        // Heard: every note of 20 ms or more reaches a tenth of a volt.
        for (const Note& n : notes)
            if (n.off - n.on >= kRate / 50) {
                EXPECT_GT(vxtest::Peak(sound, size_t(n.on), size_t(n.off - n.on)), 0.01)
                    << "note " << n.key << " at " << n.on;
            }
        ExpectSilentRests(sound, notes, kRate);
        const std::vector<QuietStretch> quiet = QuietStretches(notes, length, kRate);
        size_t loud = 0;
        for (const QuietStretch& q : quiet)
            loud += Loudest(sound, {q}).peak >= kSilence ? 1 : 0;
        const LoudestRest loudest = Loudest(sound, quiet);
        std::printf("blocks of %d: %zu of %zu quiet stretches at or above %g, loudest %.3g (%s)\n",
                    block, loud, quiet.size(), kSilence, loudest.peak, loudest.where.c_str());
    }
}

}  // namespace
}  // namespace tooltest
